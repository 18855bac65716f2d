#include "visible_text.h"

#include <cstdint>
#include <cstring>

namespace platform {
namespace {

bool plainAscii(unsigned char c) {
    return c >= 0x20 && c < 0x7f;
}

// Where the run of plain ASCII that starts at from ends. Eight bytes are judged at once
// while they are all plain: this runs over every byte of every listed value.
std::size_t plainAsciiEnd(std::string_view text, std::size_t from) {
    constexpr std::uint64_t Ones = 0x0101010101010101, Highs = 0x8080808080808080;
    while (from + 8 <= text.size()) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + from, 8);
        // A byte below 0x20, or one above 0x7e, sets its high bit in either term.
        const std::uint64_t below = (word - Ones * 0x20) & ~word;
        const std::uint64_t above = (word + Ones * (0x7f - 0x7e)) | word;
        if (((below | above) & Highs) != 0) break;
        from += 8;
    }
    while (from < text.size() && plainAscii(static_cast<unsigned char>(text[from])))
        ++from;
    return from;
}

// The length of the well-formed UTF-8 character at the start of text (its shortest form,
// no surrogate, at most U+10FFFF), or 0 when there is none.
std::size_t utf8Length(std::string_view text, char32_t& codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xbf; // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    codePoint = lead & (0x7f >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (i > 1 && (byte(i) & 0xc0) != 0x80) return 0;
        codePoint = codePoint << 6 | (byte(i) & 0x3f);
    }
    return length;
}

// U+2400 plus the code, in UTF-8.
void appendControlPicture(std::string& line, unsigned char code) {
    const char32_t picture = 0x2400 + code;
    line += static_cast<char>(0xe0 | (picture >> 12));
    line += static_cast<char>(0x80 | ((picture >> 6) & 0x3f));
    line += static_cast<char>(0x80 | (picture & 0x3f));
}

void appendHex(std::string& line, unsigned char byte) {
    static constexpr char Digits[] = "0123456789abcdef";
    line += "\\x";
    line += Digits[byte >> 4];
    line += Digits[byte & 0xf];
}

} // namespace

void appendVisibleValue(std::string& line, std::string_view value, NotUtf8 notUtf8) {
    std::size_t i = 0;
    while (i < value.size()) {
        // Most values are plain ASCII through and through: they go in as runs.
        const std::size_t end = plainAsciiEnd(value, i);
        line.append(value, i, end - i);
        if (end == value.size()) return;
        i = end;
        const auto c = static_cast<unsigned char>(value[i]);
        if (c < 0x80) {
            appendControlPicture(line, c == 0x7f ? 0x21 : c);
            ++i;
            continue;
        }
        char32_t codePoint = 0;
        const std::size_t length = utf8Length(value.substr(i), codePoint);
        if (length == 0) {
            if (notUtf8 == NotUtf8::shownAsHex)
                appendHex(line, c);
            else if (c <= 0x9f)
                line += C1ControlSign;
            else
                line += static_cast<char>(c);
            ++i;
            continue;
        }
        if (codePoint <= 0x9f)
            line += C1ControlSign;
        else if (codePoint == 0x2028)
            line += LineSeparatorSign;
        else if (codePoint == 0x2029)
            line += ParagraphSeparatorSign;
        else
            line.append(value, i, length);
        i += length;
    }
}

std::string visibleDiagnostic(std::string_view text) {
    std::string line;
    appendVisibleValue(line, text, NotUtf8::shownAsHex);
    return line;
}

} // namespace platform
