// Texts the tests build to speak to the server or to stand in for the client library.
#pragma once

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

// What the client library's escaping does on a connection in the default sql_mode, for a
// character set whose multi-byte characters never hold an ASCII byte (utf8mb4, latin1).
inline std::string escapeAsTheClientLibrary(const std::string& value) {
    std::string out;
    for (char c : value) {
        switch (c) {
        case '\0': out += "\\0"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\x1a': out += "\\Z"; break;
        case '\\':
        case '\'':
        case '"': out += '\\'; out += c; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace testsupport
