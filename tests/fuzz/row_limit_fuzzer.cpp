// The row-limit conversion against a second, differently built reading of the same rule.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/integer_conversion.h"

namespace {

// After blanks, a sign, then decimal digits in the 32-bit range, or hexadecimal digits
// after "$", "x", "X", "0x" or "0X" that fit in 32 bits, taken as a bit pattern.
std::optional<std::int32_t> reference(const std::string& text) {
    if (text.find('\0') != std::string::npos) return std::nullopt;
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) return std::nullopt;
    std::string rest = text.substr(start);

    bool negative = false;
    if (rest[0] == '-' || rest[0] == '+') {
        negative = rest[0] == '-';
        rest.erase(0, 1);
    }
    int base = 10;
    if (!rest.empty() && std::strchr("$xX", rest[0]) != nullptr) {
        base = 16;
        rest.erase(0, 1);
    } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        base = 16;
        rest.erase(0, 2);
    }
    const char* allowed = base == 16 ? "0123456789abcdefABCDEF" : "0123456789";
    if (rest.empty() || rest.find_first_not_of(allowed) != std::string::npos) return std::nullopt;

    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(rest.c_str(), &end, base);
    if (errno == ERANGE || *end != '\0') return std::nullopt;

    if (base == 16) {
        if (value > 0xFFFFFFFFull) return std::nullopt;
        std::uint32_t pattern = static_cast<std::uint32_t>(value);
        if (negative) pattern = ~pattern + 1u;
        std::int32_t result;
        std::memcpy(&result, &pattern, sizeof result);
        return result;
    }
    const long long signedValue =
        negative ? -static_cast<long long>(value) : static_cast<long long>(value);
    if (value > 2147483648ull || signedValue < INT32_MIN || signedValue > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(signedValue);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    std::optional<std::int32_t> converted;
    try {
        converted = platform::strToInt(text);
    } catch (const platform::EConvertError& error) {
        // what() is a C string: a zero byte in the text ends the message there.
        const std::string message = "'" + text + "' is not a valid integer value";
        if (std::string(error.what()) != message.c_str()) {
            std::fprintf(stderr, "wrong message: %s\n", error.what());
            std::abort();
        }
    }
    const std::optional<std::int32_t> expected = reference(text);
    if (converted != expected) {
        std::fprintf(stderr, "'%s': strToInt %s %d, reference %s %d\n", text.c_str(),
                     converted ? "gives" : "refuses", converted.value_or(0),
                     expected ? "gives" : "refuses", expected.value_or(0));
        std::abort();
    }
    return 0;
}
