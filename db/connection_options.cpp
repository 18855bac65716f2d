#include "connection_options.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<std::string_view, TTlsMode>, 5> TlsModes = {{
    {"disabled", TTlsMode::disabled},
    {"preferred", TTlsMode::preferred},
    {"required", TTlsMode::required},
    {"verify-ca", TTlsMode::verifyCa},
    {"verify-identity", TTlsMode::verifyIdentity},
}};

std::optional<unsigned long> parseDigits(std::string_view text, unsigned long max) {
    // Twelve digits stay below 10^12, which a 64-bit unsigned long holds, so the range check can
    // wait until after the loop. Leading zeros count: "0120" gives 120.
    if (text.empty() || text.size() > 12) return std::nullopt;
    unsigned long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (value > max) return std::nullopt;
    return value;
}

} // namespace

std::optional<unsigned int> parseTimeoutSeconds(std::string_view text) {
    auto value = parseDigits(text, MaxTimeoutSeconds);
    if (!value) return std::nullopt;
    return static_cast<unsigned int>(*value);
}

std::optional<std::int32_t> parsePort(std::string_view text) {
    auto value = parseDigits(text, 65535);
    // Zero passes the digit reader, as timeouts need it, so it is refused here.
    if (!value || *value == 0) return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

std::optional<TTlsMode> parseTlsMode(std::string_view text) {
    for (const auto& [name, mode] : TlsModes)
        if (text == name) return mode;
    return std::nullopt;
}

std::optional<TProtocol> parseProtocol(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lower == "tcp") return TProtocol::tcp;
    if (lower == "socket") return TProtocol::socket;
    return std::nullopt;
}

const char* tlsModeName(TTlsMode mode) {
    // The names view string literals, so data() is null-terminated.
    for (const auto& [name, each] : TlsModes)
        if (each == mode) return name.data();
    return "";
}

// Plain ASCII ranges keep quotes, spaces and semicolons out of the SQL built from the name,
// whatever the locale.
bool isCharsetName(std::string_view text) {
    if (text.empty() || text.size() > 32) return false;
    for (char c : text) {
        const bool word =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!word) return false;
    }
    return true;
}

std::string sessionDiagnosticText(std::string_view step, unsigned int number,
                                  std::string_view text) {
    std::string message(step);
    message.append(":");
    // 0: the session gave up itself, and no library number says more.
    if (number != 0) message.append(" ").append(std::to_string(number));
    if (!text.empty()) message.append(" ").append(text);
    return message;
}
