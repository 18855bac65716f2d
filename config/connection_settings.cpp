#include "connection_settings.h"

namespace {

// The option's name and value, then the help text from this column on.
constexpr std::size_t HelpColumn = 21;

template <class Value> bool assignParsed(std::optional<Value> parsed, Value& target) {
    if (!parsed) return false;
    target = *parsed;
    return true;
}

std::optional<std::string> charsetName(std::string_view text) {
    if (!isCharsetName(text)) return std::nullopt;
    return std::string(text);
}

const std::string DefaultConnectTimeoutText = std::to_string(DefaultConnectTimeout);
const std::string DefaultReadTimeoutText = std::to_string(DefaultReadTimeout);
const std::string DefaultSearchTimeoutText = std::to_string(DefaultSearchTimeout);

// A value as a message may show it: a byte outside printable ASCII (one that is not UTF-8
// among them) as \xNN, so that the terminal shows what the file holds.
std::string shownValue(std::string_view value) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string shown;
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            shown += c;
        } else {
            shown += "\\x";
            shown += hex[byte >> 4];
            shown += hex[byte & 0xf];
        }
    }
    return shown;
}

} // namespace

const std::vector<TConnectionSetting>& connectionSettingsTable() {
    static const std::vector<TConnectionSetting> table = {
        {"host", "--host", "TEXT", "server address (default: the window's setting, else localhost)",
         "localhost", "",
         [](TConnectionChoice& c, std::string_view v) {
             c.host = std::string(v);
             return true;
         },
         ""},
        {"user", "--user", "TEXT", "user name (default: the window's setting, else orv)",
         platform::DefaultUserName, "",
         [](TConnectionChoice& c, std::string_view v) {
             c.user = std::string(v);
             return true;
         },
         ""},
        {"", "--port", "N", "TCP port of the server, 1-65535 (default 3306)", "3306",
         "a port from 1 to 65535",
         [](TConnectionChoice& c, std::string_view v) {
             return assignParsed(parsePort(v), c.options.port);
         },
         ""},
        {"", "--socket", "PATH", "Unix socket, used for the host localhost", "", "",
         [](TConnectionChoice& c, std::string_view v) {
             c.options.socket = std::string(v);
             return true;
         },
         ""},
        {"connect_timeout", "--connect-timeout", "SECONDS",
         "longest wait for the connection (default 10;\n0: the client library's own; at most "
         "86400)",
         DefaultConnectTimeoutText, "a number of seconds",
         [](TConnectionChoice& c, std::string_view v) {
             return assignParsed(parseTimeoutSeconds(v), c.options.connectTimeout);
         },
         ""},
        {"read_timeout", "--read-timeout", "SECONDS",
         "longest wait for each read or write (default 120;\n0: the client library's own; at most "
         "86400)",
         DefaultReadTimeoutText, "a number of seconds",
         [](TConnectionChoice& c, std::string_view v) {
             return assignParsed(parseTimeoutSeconds(v), c.options.readTimeout);
         },
         ""},
        // The two waits above are per read or write; this one bounds the whole search.
        {"search_timeout", "--search-timeout", "SECONDS",
         "longest time for the whole search, from the\nconnection to the last row and the closing\n"
         "pings (default 600; 0: none; at most 86400)",
         DefaultSearchTimeoutText, "a number of seconds",
         [](TConnectionChoice& c, std::string_view v) {
             return assignParsed(parseTimeoutSeconds(v), c.options.searchTimeout);
         },
         ""},
        // A mode that cannot be read must not weaken the connection, least of all in the
        // window, which shows no problems: the strictest one stands in for it.
        {"tls", "--tls", "MODE",
         "disabled, preferred (default), required, verify-ca or\nverify-identity", "preferred",
         "one of disabled, preferred, required, verify-ca, verify-identity",
         [](TConnectionChoice& c, std::string_view v) {
             return assignParsed(parseTlsMode(v), c.options.tls);
         },
         "verify-identity"},
        {"tls_ca", "--tls-ca", "FILE", "CA certificates for verify-ca and verify-identity", "", "",
         [](TConnectionChoice& c, std::string_view v) {
             c.options.tlsCa = std::string(v);
             return true;
         },
         ""},
        {"server_public_key", "--server-public-key", "FILE",
         "the server's RSA public key (PEM), pinned: lets\ncaching_sha2_password and "
         "sha256_password log in with\n--tls disabled, the password encrypted to this key",
         "", "",
         [](TConnectionChoice& c, std::string_view v) {
             c.options.serverPublicKey = std::string(v);
             return true;
         },
         ""},
        {"charset", "--charset", "NAME", "connection character set (default utf8mb4)", "utf8mb4",
         "a character set name",
         [](TConnectionChoice& c, std::string_view v) {
             return assignParsed(charsetName(v), c.options.charset);
         },
         ""},
    };
    return table;
}

const TConnectionSetting* connectionSettingOfFlag(std::string_view flag) {
    for (const TConnectionSetting& setting : connectionSettingsTable())
        if (!setting.flag.empty() && setting.flag == flag) return &setting;
    return nullptr;
}

TConnectionChoice connectionChoiceFromSettings(const platform::ConnectionSettings& settings,
                                               std::vector<std::string>& problems) {
    TConnectionChoice choice;
    choice.password = settings.password;
    for (const TConnectionSetting& setting : connectionSettingsTable()) {
        if (setting.key.empty()) continue;
        const std::optional<std::string> value = settings.key(setting.key);
        if (!value || setting.assign(choice, *value)) continue;
        const std::string_view fallback =
            setting.fallback.empty() ? setting.defaultText : setting.fallback;
        if (!setting.fallback.empty()) setting.assign(choice, setting.fallback);
        problems.push_back("setting " + std::string(setting.key) + "='" + shownValue(*value) +
                           "' is not valid; using " + std::string(fallback));
    }
    // So must a file that was passed over: it may have asked for a stricter mode.
    if (settings.fileProblem) choice.options.tls = TTlsMode::verifyIdentity;
    return choice;
}

std::string helpEntry(std::string_view flag, std::string_view valueName, std::string_view help) {
    std::string entry = "  " + std::string(flag);
    if (!valueName.empty()) entry.append(" ").append(valueName);
    entry.append(entry.size() + 2 <= HelpColumn ? HelpColumn - entry.size() : 2, ' ');
    for (char c : help) {
        entry.push_back(c);
        if (c == '\n') entry.append(HelpColumn, ' ');
    }
    return entry + "\n";
}

std::string connectionHelpText() {
    std::string text;
    for (const TConnectionSetting& setting : connectionSettingsTable())
        if (!setting.flag.empty()) text += helpEntry(setting.flag, setting.valueName, setting.help);
    return text;
}
