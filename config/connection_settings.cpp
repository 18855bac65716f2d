/*
 * Turns texts from navlook.conf, the MySQL option files and the environment into one
 * TConnectionChoice, through a table whose rows pair a setting's names with the function that
 * checks and stores its text. Each apply function writes over what choice holds, so the caller's
 * order of calls decides which source wins. A text that does not hold is named in problems, and is
 * then ignored, replaced by a fallback or made to bar the connection. settleConnectionChoice must
 * end each level of sources, as it turns that level's TLS marks into a mode and clears them.
 */
#include "connection_settings.h"

#include <algorithm>
#include <cstdlib>

#include "db/connection_charset.h"

namespace {

// The option's name and value, then the help text from this column on.
constexpr std::size_t HelpColumn = 25;

// Gives the parsers, which return an empty optional for a bad text, the contract of
// TConnectionSetting::assign: false, and the target keeps its earlier value.
template <class Value> bool assignParsed(std::optional<Value> parsed, Value& target) {
    if (!parsed) return false;
    target = *parsed;
    return true;
}

// An empty result makes the charset row's assign fail, so the set already in choice stays.
std::optional<std::string> charsetName(std::string_view text) {
    // A set the session cannot convert would fail only at the connect.
    if (!isCharsetName(text) || !clientEncodingForCharset(text)) return std::nullopt;
    return std::string(text);
}

// The mark is set only after the mode has parsed. A text that fails must not count as a mode
// chosen at this level, or settleConnectionChoice would no longer raise the mode for a CA file
// named beside it.
bool assignTls(TConnectionChoice& choice, std::string_view text) {
    if (!assignParsed(parseTlsMode(text), choice.options.tls)) return false;
    choice.tlsModeChosen = true;
    return true;
}

// The option files' switch, as the mysql client reads a boolean: bare, 1, 0, ON, OFF,
// TRUE, FALSE. Set, it asks for the strictest check; unset, it leaves the mode alone.
bool assignVerifyServerCert(TConnectionChoice& choice, std::string_view text) {
    for (std::string_view on : {"", "1", "ON", "on", "TRUE", "true"})
        if (text == on) return assignTls(choice, "verify-identity");
    // Off is a valid value, so it returns true, but it does not set tlsModeChosen: an ssl-ca in
    // the same source still leads to verify-ca.
    for (std::string_view off : {"0", "OFF", "off", "FALSE", "false"})
        if (text == off) return true;
    return false;
}

// The table's defaultText is a string_view, so these strings have to outlive it; a temporary from
// std::to_string inside the row would leave the view dangling.
const std::string DefaultConnectTimeoutText = std::to_string(DefaultConnectTimeout);
const std::string DefaultReadTimeoutText = std::to_string(DefaultReadTimeout);
const std::string DefaultSearchTimeoutText = std::to_string(DefaultSearchTimeout);

// A value as a message may show it: a byte outside printable ASCII (one that is not UTF-8
// among them) as \xNN, so that the terminal shows what the file holds.
std::string shownValue(std::string_view value) {
    static constexpr char HexDigits[] = "0123456789abcdef";
    std::string shown;
    for (char c : value) {
        // Where char is signed, a byte such as 0xe9 is negative, and the shift below would index
        // before the start of HexDigits. As unsigned it is 233, which gives 14 and 9, shown as
        // \xe9.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            shown += c;
        } else {
            shown += "\\x";
            shown += HexDigits[byte >> 4];
            shown += HexDigits[byte & 0xf];
        }
    }
    return shown;
}

// A value that must hold and does not: no connection is made with these options.
void refuseConnection(TConnectionChoice& choice, std::string problem,
                      std::vector<std::string>& problems) {
    problem += "; no search connects with it";
    // The first problem stays as the reason in unusable; later ones only join the list.
    if (choice.options.unusable.empty()) choice.options.unusable = problem;
    problems.push_back(problem);
}

// The option files and the environment share this path. where brings its own colon and blank: if
// the port row refuses abc, the message reads environment: MYSQL_TCP_PORT='abc' is not valid (a
// port from 1 to 65535); no search connects with it. The setting's fallback is not used here, only
// in applySettingsFile.
void assignIfHolds(const TConnectionSetting& setting, std::string_view where, std::string_view key,
                   const std::string& value, TConnectionChoice& choice,
                   std::vector<std::string>& problems) {
    if (setting.assign(choice, value)) return;
    std::string problem =
        std::string(where) + std::string(key) + "='" + shownValue(value) + "' is not valid";
    if (!setting.expected.empty()) problem += " (" + std::string(setting.expected) + ")";
    if (setting.mustHold)
        refuseConnection(choice, problem, problems);
    else
        problems.push_back(problem + "; ignored");
}

bool assignTlsCa(TConnectionChoice& choice, std::string_view text) {
    choice.options.tlsCa = std::string(text);
    // An empty text clears a CA file that a lower source named and, not being a CA file itself,
    // does not ask for verify-ca.
    choice.tlsCaChosen = !text.empty();
    return true;
}

} // namespace

// Rows are filled by position, so a new one must follow the field order of TConnectionSetting;
// mustHold and namesFile are false where a row leaves them out. The lambdas capture nothing, which
// lets them convert to the plain function pointer in assign. Row order is also the order of the
// help text and of the messages about values.
const std::vector<TConnectionSetting>& connectionSettingsTable() {
    static const std::vector<TConnectionSetting> table = {
        {"host", "host", "--host", 'h', "HOST",
         "server address (default: navlook.conf's, else an\noption file's, else localhost)",
         "localhost", "",
         [](TConnectionChoice& c, std::string_view v) {
             // Copied, because the view need not outlive the call.
             c.host = std::string(v);
             return true;
         },
         ""},
        {"user", "user", "--user", 'u', "USER",
         "user name (default: navlook.conf's, else an option\nfile's, else orv)",
         platform::DefaultUserName, "",
         [](TConnectionChoice& c, std::string_view v) {
             c.user = std::string(v);
             return true;
         },
         ""},
        // The password is never a setting of navlook.conf or an option: only the option
        // files' key is read here (the keyring, -p and --password-stdin come elsewhere).
        {"", "password", "", 0, "", "", "", "",
         [](TConnectionChoice& c, std::string_view v) {
             c.password = std::string(v);
             return true;
         },
         ""},
        {"port", "port", "--port", 'P', "PORT",
         "TCP port of the server, 1-65535 (default:\nMYSQL_TCP_PORT, navlook.conf's, an option "
         "file's,\nelse 3306)",
         "3306", "a port from 1 to 65535",
         [](TConnectionChoice& c, std::string_view v) {
             // On a refused text the port keeps its old value, but mustHold at the end of this row
             // then has the connection marked unusable instead of going on with that old port.
             return assignParsed(parsePort(v), c.options.port);
         },
         "", true},
        {"socket", "socket", "--socket", 'S', "SOCKET",
         "Unix socket, used for the host localhost (default:\nMYSQL_UNIX_PORT, navlook.conf's, "
         "an option\nfile's, else the client library's own)",
         "", "",
         [](TConnectionChoice& c, std::string_view v) {
             c.options.socket = std::string(v);
             return true;
         },
         ""},
        {"connect_timeout", "", "--connect-timeout", 0, "SECONDS",
         "longest wait for the connection (default 10;\n0: the client library's own; at most "
         "86400)",
         DefaultConnectTimeoutText, "a number of seconds from 0 to 86400",
         [](TConnectionChoice& c, std::string_view v) {
             return assignParsed(parseTimeoutSeconds(v), c.options.connectTimeout);
         },
         ""},
        {"read_timeout", "", "--read-timeout", 0, "SECONDS",
         "longest wait for each read or write (default 120;\n0: the client library's own; at "
         "most 86400)",
         DefaultReadTimeoutText, "a number of seconds from 0 to 86400",
         [](TConnectionChoice& c, std::string_view v) {
             return assignParsed(parseTimeoutSeconds(v), c.options.readTimeout);
         },
         ""},
        // The two waits above are per read or write; this one bounds the whole search.
        {"search_timeout", "", "--search-timeout", 0, "SECONDS",
         "longest time for the whole search, from the\nconnection to the last row and the closing\n"
         "pings (default 600; 0: none; at most 86400)",
         DefaultSearchTimeoutText, "a number of seconds from 0 to 86400",
         [](TConnectionChoice& c, std::string_view v) {
             return assignParsed(parseTimeoutSeconds(v), c.options.searchTimeout);
         },
         ""},
        // A mode that cannot be read must not weaken the connection, least of all in the
        // window, which shows no problems: the strictest one stands in for it.
        {"tls", "", "--tls", 0, "MODE",
         "disabled, preferred (default; verify-ca with a CA\nfile), required, verify-ca or "
         "verify-identity",
         "preferred", "one of disabled, preferred, required, verify-ca, verify-identity", assignTls,
         "verify-identity"},
        {"", "ssl-verify-server-cert", "", 0, "", "", "", "a switch: 1, 0, ON or OFF",
         assignVerifyServerCert, ""},
        {"tls_ca", "ssl-ca", "--tls-ca", 0, "FILE",
         "CA certificates to verify the server against; without\na --tls of its own source it "
         "means verify-ca",
         "", "", assignTlsCa, "", false, true},
        {"tls_cert", "ssl-cert", "--tls-cert", 0, "FILE",
         "client certificate (PEM), for an account that\nrequires one (REQUIRE X509)", "", "",
         [](TConnectionChoice& c, std::string_view v) {
             // Only the path is stored; whether the file exists or can be read is not checked
             // here, which is why the row sets namesFile.
             c.options.tlsCert = std::string(v);
             return true;
         },
         "", false, true},
        {"tls_key", "ssl-key", "--tls-key", 0, "FILE", "the client certificate's private key (PEM)",
         "", "",
         [](TConnectionChoice& c, std::string_view v) {
             c.options.tlsKey = std::string(v);
             return true;
         },
         "", false, true},
        {"server_public_key", "", "--server-public-key", 0, "FILE",
         "the server's RSA public key (PEM), pinned: lets\ncaching_sha2_password and "
         "sha256_password log in with\n--tls disabled, the password encrypted to this key",
         "", "",
         [](TConnectionChoice& c, std::string_view v) {
             c.options.serverPublicKey = std::string(v);
             return true;
         },
         "", false, true},
        {"charset", "", "--charset", 0, "NAME", "connection character set (default utf8mb4)",
         "utf8mb4", "utf8mb4, utf8mb3, utf8 or a set that the README lists under Character set",
         [](TConnectionChoice& c, std::string_view v) {
             return assignParsed(charsetName(v), c.options.charset);
         },
         ""},
    };
    return table;
}

// Expects the option alone, with its value already split off: -P finds the port row, -P3307 finds
// none. The pointer stays valid for the rest of the program, since the table is built once and
// never changed.
const TConnectionSetting* connectionSettingOfFlag(std::string_view flag) {
    for (const TConnectionSetting& setting : connectionSettingsTable()) {
        // Rows without an option have an empty flag, which an empty argument would otherwise
        // match.
        if (!setting.flag.empty() && setting.flag == flag) return &setting;
        if (setting.shortFlag != 0 && flag.size() == 2 && flag[0] == '-' &&
            flag[1] == setting.shortFlag)
            return &setting;
    }
    return nullptr;
}

// Reads the keys row by row, then names what no row knows. The check for a passed-over file comes
// last, so that its verify-identity stands over any mode the loop has set.
void applySettingsFile(const platform::ConnectionSettings& settings, TConnectionChoice& choice,
                       std::vector<std::string>& problems) {
    // Without a password in the settings, one that choice already has from an option file stays.
    if (settings.password) choice.password = settings.password;
    for (const TConnectionSetting& setting : connectionSettingsTable()) {
        if (setting.key.empty()) continue;
        const std::optional<std::string> value = settings.key(setting.key);
        // An absent key leaves the lower source's value alone. assign runs only when there is a
        // value, and the lines below are reached only when it has refused one.
        if (!value || setting.assign(choice, *value)) continue;
        // Tested before the fallback, so that a row that must hold is neither replaced nor
        // ignored.
        if (setting.mustHold) {
            std::string problem = "setting " + std::string(setting.key) + "='" +
                                  shownValue(*value) + "' is not valid";
            if (!setting.expected.empty()) problem += " (" + std::string(setting.expected) + ")";
            refuseConnection(choice, problem, problems);
            continue;
        }
        if (setting.fallback.empty()) {
            problems.push_back("setting " + std::string(setting.key) + "='" + shownValue(*value) +
                               "' is not valid; ignored");
            continue;
        }
        // Going through assign again also sets the row's marks. Only the tls row has a fallback:
        // an unreadable mode becomes verify-identity with tlsModeChosen set, so a tls_ca in the
        // same file cannot change it.
        setting.assign(choice, setting.fallback);
        problems.push_back("setting " + std::string(setting.key) + "='" + shownValue(*value) +
                           "' is not valid; using " + std::string(setting.fallback));
    }
    // A key or a group that nothing reads is named, so that a misspelt one (TLS=,
    // [Connection]) is not taken for a setting that holds.
    for (const auto& entry : settings.keys) {
        // A key named password is reported here too, because the password row has no navlook.conf
        // key. The message gives the key without its value.
        const std::string& key = entry.first;
        const auto& table = connectionSettingsTable();
        if (std::none_of(table.begin(), table.end(),
                         [&key](const TConnectionSetting& setting) { return setting.key == key; }))
            problems.push_back("setting " + shownValue(key) + " is not understood; ignored");
    }
    for (const std::string& group : settings.otherGroups)
        problems.push_back("group [" + shownValue(group) + "] is not understood; ignored");
    // So must a file that was passed over: it may have asked for a stricter mode.
    if (settings.fileProblem) assignTls(choice, "verify-identity");
}

void applyOptionFileKeys(const std::map<std::string, std::string, std::less<>>& keys,
                         TConnectionChoice& choice, std::vector<std::string>& problems,
                         const std::map<std::string, std::string, std::less<>>& origins) {
    // Walks the table and not the keys, so that keys of other programs pass without a message, and
    // values are applied in row order whatever their order in the file.
    for (const TConnectionSetting& setting : connectionSettingsTable()) {
        if (setting.optionFileKey.empty()) continue;
        // A string_view can be looked up without building a string because the map compares with
        // std::less<>.
        const auto found = keys.find(setting.optionFileKey);
        if (found == keys.end()) continue;
        const auto origin = origins.find(setting.optionFileKey);
        const std::string where =
            origin == origins.end() ? "option file: " : "option file " + origin->second + ": ";
        assignIfHolds(setting, where, setting.optionFileKey, found->second, choice, problems);
    }
}

// Each variable borrows the row of the matching option and so gets the same check and messages.
// The lookup is dereferenced untested: both options named here must keep their rows in the table.
void applyEnvironment(TConnectionChoice& choice, std::vector<std::string>& problems) {
    for (const auto& [variable, flag] :
         {std::pair{"MYSQL_TCP_PORT", "--port"}, std::pair{"MYSQL_UNIX_PORT", "--socket"}}) {
        const char* value = std::getenv(variable);
        // A variable set to nothing counts as unset; an empty MYSQL_UNIX_PORT does not clear a
        // socket chosen earlier.
        if (value == nullptr || *value == '\0') continue;
        assignIfHolds(*connectionSettingOfFlag(flag), "environment: ", variable, value, choice,
                      problems);
    }
}

void settleConnectionChoice(TConnectionChoice& choice) {
    // Say an option file left the mode at disabled and navlook.conf names only tls_ca: the mode
    // becomes verify-ca. Had navlook.conf also given tls=required, that would stand, since a mode
    // and a CA file of the same level are taken as written.
    if (choice.tlsCaChosen && !choice.tlsModeChosen &&
        choice.options.tls != TTlsMode::verifyIdentity)
        choice.options.tls = TTlsMode::verifyCa;
    // Without this reset, a mode named at a lower level would still count as chosen, and a CA file
    // at the next level would no longer raise it.
    choice.tlsCaChosen = false;
    choice.tlsModeChosen = false;
}

// Reads neither the option files nor the environment; host and user stay absent unless
// navlook.conf gives them.
TConnectionChoice connectionChoiceFromSettings(const platform::ConnectionSettings& settings,
                                               std::vector<std::string>& problems) {
    TConnectionChoice choice;
    applySettingsFile(settings, choice, problems);
    // Has to come after the whole file is read, since tls and tls_ca may both be in it.
    settleConnectionChoice(choice);
    return choice;
}

std::string helpEntry(char shortFlag, std::string_view flag, std::string_view valueName,
                      std::string_view help) {
    // Six blanks take the place of a short form such as "  -h, ", so that the long options line
    // up.
    std::string entry = shortFlag != 0 ? std::string("  -") + shortFlag + ", " : "      ";
    entry.append(flag);
    if (!valueName.empty()) entry.append(" ").append(valueName);
    // Pads to the help column but leaves at least two blanks. "  -P, --port PORT" is 17 long and
    // gets 8, reaching 25; "      --server-public-key FILE" is 30 long and gets 2, so its first
    // line of text starts further right than the lines after it.
    entry.append(entry.size() + 2 <= HelpColumn ? HelpColumn - entry.size() : 2, ' ');
    for (char c : help) {
        entry.push_back(c);
        // Further lines begin at the help column even when a long option pushed the first one past
        // it.
        if (c == '\n') entry.append(HelpColumn, ' ');
    }
    return entry + "\n";
}

// Rows that only an option file can set, such as ssl-verify-server-cert, have no flag and are left
// out.
std::string connectionHelpText() {
    std::string text;
    for (const TConnectionSetting& setting : connectionSettingsTable())
        if (!setting.flag.empty())
            text += helpEntry(setting.shortFlag, setting.flag, setting.valueName, setting.help);
    return text;
}
