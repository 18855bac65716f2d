#include "integer_conversion.h"

#include <optional>

namespace platform {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::int32_t> convert(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    // The sign stands before the prefix: "-$10" gives -16, while "$-10" fails at its minus.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';

    bool hex = false;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        i += 1;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Blank text, a lone sign and a bare prefix such as "0x" end here, for want of a digit.
    if (i == text.size()) return std::nullopt;

    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        int digit =
            hex ? hexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0) return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        // Tested after each digit, so the next multiplication starts from 32 bits at most and
        // cannot overflow 64.
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }

    if (hex) {
        // A 32-bit pattern; the sign then negates it with 32-bit wrap-around.
        auto pattern = static_cast<std::uint32_t>(value);
        if (negative) pattern = 0u - pattern;
        // "$FFFFFFFF" gives -1 and "-$FFFFFFFF" gives 1.
        return static_cast<std::int32_t>(pattern);
    }
    if (negative) {
        // The negative side reaches one further, so 2147483648 passes only with a minus.
        if (value > 2147483648ull) return std::nullopt;
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(value));
    }
    if (value > 2147483647ull) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace

std::int32_t strToInt(const std::string& text) {
    if (auto value = convert(text)) return *value;
    throw EConvertError("'" + text + "' is not a valid integer value");
}

} // namespace platform
