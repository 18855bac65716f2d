#include "connection_options.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<std::string_view, TTlsMode>, 5> tlsModes = {{
    {"disabled", TTlsMode::disabled},
    {"preferred", TTlsMode::preferred},
    {"required", TTlsMode::required},
    {"verify-ca", TTlsMode::verifyCa},
    {"verify-identity", TTlsMode::verifyIdentity},
}};

std::optional<unsigned long> parseDigits(std::string_view text, unsigned long max) {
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
    if (!value || *value == 0) return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

std::optional<TTlsMode> parseTlsMode(std::string_view text) {
    for (const auto& [name, mode] : tlsModes)
        if (text == name) return mode;
    return std::nullopt;
}

const char* tlsModeName(TTlsMode mode) {
    for (const auto& [name, each] : tlsModes)
        if (each == mode) return name.data();
    return "";
}

bool isCharsetName(std::string_view text) {
    if (text.empty() || text.size() > 32) return false;
    for (char c : text) {
        const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!word) return false;
    }
    return true;
}

TConnectionOptions connectionOptionsFromSettings(const platform::ConnectionSettings& settings,
                                                 std::vector<std::string>& problems) {
    TConnectionOptions options;
    auto judge = [&problems](const std::optional<std::string>& value, const char* key, auto parse,
                             auto& target, const std::string& fallback) {
        if (!value) return;
        if (auto parsed = parse(*value))
            target = *parsed;
        else
            problems.push_back("setting " + std::string(key) + "='" + *value + "' is not valid; using " +
                               fallback);
    };
    judge(settings.connectTimeout, "connect_timeout", parseTimeoutSeconds, options.connectTimeout,
          std::to_string(DefaultConnectTimeout));
    judge(settings.readTimeout, "read_timeout", parseTimeoutSeconds, options.readTimeout,
          std::to_string(DefaultReadTimeout));
    judge(settings.searchTimeout, "search_timeout", parseTimeoutSeconds, options.searchTimeout,
          std::to_string(DefaultSearchTimeout));
    // A mode that cannot be read must not weaken the connection, least of all in the
    // window, which shows no problems: the strictest one stands in for it.
    judge(settings.tls, "tls", parseTlsMode, options.tls, tlsModeName(TTlsMode::verifyIdentity));
    if (settings.tls && !parseTlsMode(*settings.tls)) options.tls = TTlsMode::verifyIdentity;
    // So must a file that was passed over: it may have asked for a stricter mode.
    if (settings.fileProblem) options.tls = TTlsMode::verifyIdentity;
    if (settings.tlsCa) options.tlsCa = *settings.tlsCa;
    judge(
        settings.charset, "charset",
        [](const std::string& name) { return isCharsetName(name) ? std::optional(name) : std::nullopt; },
        options.charset, options.charset);
    return options;
}
