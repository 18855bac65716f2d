// Texts the tests build to speak to the server or to stand in for the client library.
#pragma once

#include <cstddef>
#include <string>

namespace testsupport {

// The bytes as upper-case hexadecimal digits, as in the server's X'...' literals.
inline std::string hexBytes(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The client library's escape for one byte outside a multi-byte character, in the
// default sql_mode.
inline void appendEscaped(std::string& out, char c) {
    switch (c) {
    case '\0':
        out += "\\0";
        break;
    case '\n':
        out += "\\n";
        break;
    case '\r':
        out += "\\r";
        break;
    case '\x1a':
        out += "\\Z";
        break;
    case '\\':
    case '\'':
    case '"':
        out += '\\';
        out += c;
        break;
    default:
        out += c;
    }
}

// What the client library's escaping does on a connection in the default sql_mode, for a
// character set whose multi-byte characters never hold an ASCII byte (utf8mb4, latin1).
inline std::string escapeAsTheClientLibrary(const std::string& value) {
    std::string out;
    for (char c : value)
        appendEscaped(out, c);
    return out;
}

// GBK as the client library and the server read it: a lead byte and a trail byte are one
// character, and the trail byte may be 0x5C, the backslash.
inline bool isGbkLead(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x81 && b <= 0xFE;
}
inline bool isGbkCharacterAt(const std::string& text, std::size_t i) {
    if (i + 1 >= text.size() || !isGbkLead(text[i])) return false;
    const auto trail = static_cast<unsigned char>(text[i + 1]);
    return (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFE);
}

// What the client library's escaping does on a gbk connection: a whole character passes
// unchanged, and a lead byte without its trail byte is escaped itself, so that it cannot
// take the backslash of the next escape as its trail byte.
inline std::string escapeAsTheClientLibraryForGbk(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (isGbkCharacterAt(value, i)) {
            out.append(value, i, 2);
            ++i;
        } else if (isGbkLead(value[i])) {
            out += '\\';
            out += value[i];
        } else {
            appendEscaped(out, value[i]);
        }
    }
    return out;
}

} // namespace testsupport
