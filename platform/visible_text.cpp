#include "visible_text.h"

#include "platform/byte_scan.h"
#include "platform/text.h"

#include <cstdint>

namespace platform {
namespace {

// Everything but plain ASCII: the controls, DEL and every byte from 0x80 up.
constexpr ByteSet NotPlainAscii = [] {
    ByteSet set = byteSet({}, 0x20);
    for (unsigned c = 0x7f; c < set.size(); ++c)
        set[c] = true;
    return set;
}();

// Where the run of plain ASCII that starts at from ends.
std::size_t plainAsciiEnd(std::string_view text, std::size_t from) {
    return findInSet<0x20, true, '\x7f'>(text, from, NotPlainAscii);
}

// U+2400 plus the code, in UTF-8.
void appendControlPicture(std::string& line, unsigned char code) {
    const char32_t picture = 0x2400 + code;
    line += static_cast<char>(0xe0 | (picture >> 12));
    line += static_cast<char>(0x80 | ((picture >> 6) & 0x3f));
    line += static_cast<char>(0x80 | (picture & 0x3f));
}

// The format characters (Unicode's general category Cf) that a line shows nothing of,
// yet which change what it shows: the bidi embeddings, overrides, isolates and marks
// reorder the text around them (an override makes "exe.txt" read "txt.exe"), the zero
// widths and joiners split or join words unseen, the tag characters carry a hidden
// ASCII text, the annotation anchors hide a text between them. The Cf characters that
// have a glyph of their own (the prepended concatenation marks U+0600 to U+0605,
// U+06DD, U+070F, U+0890, U+0891, U+08E2, U+110BD, U+110CD) show as they are.
// Sorted, first and last of each range, as Unicode 15 has them.
constexpr char32_t InvisibleFormats[][2] = {
    {0x00ad, 0x00ad},   // soft hyphen
    {0x061c, 0x061c},   // Arabic letter mark
    {0x180e, 0x180e},   // Mongolian vowel separator
    {0x200b, 0x200f},   // zero width space, non-joiner, joiner; LRM, RLM
    {0x202a, 0x202e},   // bidi embeddings and overrides, their pop
    {0x2060, 0x2064},   // word joiner, invisible operators
    {0x2066, 0x206f},   // bidi isolates; the deprecated format controls
    {0xfeff, 0xfeff},   // zero width no-break space (byte order mark)
    {0xfff9, 0xfffb},   // interlinear annotation anchors
    {0x13430, 0x1343f}, // Egyptian hieroglyph format controls
    {0x1bca0, 0x1bca3}, // shorthand format controls
    {0x1d173, 0x1d17a}, // musical beams, ties, slurs, phrases
    {0xe0001, 0xe0001}, // language tag
    {0xe0020, 0xe007f}, // tag characters
};

bool invisibleFormat(char32_t codePoint) {
    if (codePoint < InvisibleFormats[0][0]) return false;
    for (const auto& [first, last] : InvisibleFormats) {
        if (codePoint < first) return false;
        if (codePoint <= last) return true;
    }
    return false;
}

// U+ and the code in capital hex digits, at least four, between angle brackets.
void appendCodeSign(std::string& line, char32_t codePoint) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    int shift = codePoint > 0xffff ? (codePoint > 0xfffff ? 20 : 16) : 12;
    line += "<U+";
    for (; shift >= 0; shift -= 4)
        line += Digits[(codePoint >> shift) & 0xf];
    line += '>';
}

void appendHex(std::string& line, unsigned char byte) {
    static constexpr char Digits[] = "0123456789abcdef";
    line += "\\x";
    line += Digits[byte >> 4];
    line += Digits[byte & 0xf];
}

} // namespace

void appendVisibleValue(std::string& line, std::string_view value, NotUtf8 notUtf8) {
    // Most values are plain ASCII and Chinese through and through: what passes as it is
    // goes in as runs, value[kept, i) the one that is open.
    std::size_t kept = 0, i = 0;
    const auto replace = [&](std::size_t length) {
        line.append(value, kept, i - kept);
        i += length;
        kept = i;
    };
    while ((i = plainAsciiEnd(value, i)) < value.size()) {
        if (commonWideCharacter(value.substr(i))) {
            // Such characters come in runs: the scan starts again after the run.
            do
                i += 3;
            while (commonWideCharacter(value.substr(i)));
            continue;
        }
        const auto c = static_cast<unsigned char>(value[i]);
        if (c < 0x80) {
            replace(1);
            appendControlPicture(line, c == 0x7f ? 0x21 : c);
            continue;
        }
        char32_t codePoint = 0;
        const std::ptrdiff_t decoded = utf8Character(value.substr(i), &codePoint);
        if (decoded <= 0) {
            if (notUtf8 == NotUtf8::kept && c > 0x9f) {
                ++i;
                continue;
            }
            replace(1);
            if (notUtf8 == NotUtf8::shownAsHex)
                appendHex(line, c);
            else
                line += C1ControlSign;
            continue;
        }
        const auto length = static_cast<std::size_t>(decoded);
        if (codePoint <= 0x9f) {
            replace(length);
            line += C1ControlSign;
        } else if (codePoint == 0x2028) {
            replace(length);
            line += LineSeparatorSign;
        } else if (codePoint == 0x2029) {
            replace(length);
            line += ParagraphSeparatorSign;
        } else if (invisibleFormat(codePoint)) {
            replace(length);
            appendCodeSign(line, codePoint);
        } else {
            i += length;
        }
    }
    line.append(value, kept);
}

std::string visibleDiagnostic(std::string_view text) {
    std::string line;
    appendVisibleValue(line, text, NotUtf8::shownAsHex);
    return line;
}

} // namespace platform
