// Text routines the database layer needs from the platform: UTF-8 byte strings, trimmed
// and compared under the user's locale.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Removes every byte of code 32 or below from both ends.
std::string trimText(std::string_view text);

// True when the two texts are equal ignoring letter case under the user's default locale.
bool sameTextIgnoringCase(std::string_view a, std::string_view b);

// How many bytes at the start of text make a well-formed UTF-8 character (its shortest
// form, no surrogate, at most U+10FFFF), with its code point when asked; when none does,
// the negative length of the longest start of one (at least one byte), which is what one
// U+FFFD replaces. text must not be empty.
std::ptrdiff_t utf8Character(std::string_view text, char32_t* codePoint = nullptr);

// Appends text's first limit characters to out, each longest ill-formed part of UTF-8 as
// one U+FFFD (as utf8Character measures it). Says whether text held more than limit.
bool appendValidUtf8(std::string& out, std::string_view text,
                     std::size_t limit = std::string_view::npos);

// True when text starts with a character from U+3000 to U+FFFF other than a surrogate, in
// UTF-8: the commonest characters beyond ASCII in the log (Chinese, full-width forms), none
// of them a control, a separator or one that shows nothing (U+FEFF and U+FFF9 to U+FFFB,
// left out), told apart without a call. It then takes three bytes.
inline bool commonWideCharacter(std::string_view text) {
    if (text.size() < 3) return false;
    const auto lead = static_cast<unsigned char>(text[0]);
    const auto second = static_cast<unsigned char>(text[1]);
    const auto third = static_cast<unsigned char>(text[2]);
    if (lead < 0xe3 || lead == 0xed || lead > 0xef || (second & 0xc0) != 0x80 ||
        (third & 0xc0) != 0x80)
        return false;
    return lead != 0xef || !((second == 0xbb && third == 0xbf) ||
                             (second == 0xbf && third >= 0xb9 && third <= 0xbb));
}

} // namespace platform
