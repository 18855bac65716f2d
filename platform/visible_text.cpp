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
