// The run-time library's text-to-integer conversion and its error.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform {

// The platform's conversion error: "'<text>' is not a valid integer value".
class EConvertError : public std::runtime_error {
  public:
    explicit EConvertError(const std::string& message) : std::runtime_error(message) {}
};

// After leading blanks, an optional sign, then decimal digits in the 32-bit range or a
// hexadecimal number ("$", "x", "X", "0x", "0X") taken as a 32-bit pattern; nothing after.
// Throws EConvertError for any other text.
std::int32_t strToInt(const std::string& text);

} // namespace platform
