#include "connection_settings.h"

#include <algorithm>
#include <cstdlib>

#include "db/connection_charset.h"

namespace {

// The option's name and value, then the help text from this column on.
constexpr std::size_t HelpColumn = 25;

// Sets one member of the options to a value that was read; nothing when it was not.
template <class Value>
TSettingAssignment setOption(std::optional<Value> parsed, Value TConnectionOptions::*member) {
    if (!parsed) return {};
    return [value = std::move(*parsed), member](TConnectionChoice& choice) {
        choice.options.*member = value;
    };
}

TSettingAssignment setOptionText(std::string_view text, std::string TConnectionOptions::*member) {
    return setOption(std::optional(std::string(text)), member);
}

TSettingAssignment setChoiceText(std::string_view text,
                                 std::optional<std::string> TConnectionChoice::*member) {
    return
        [value = std::string(text), member](TConnectionChoice& choice) { choice.*member = value; };
}

// An empty result makes the charset row's assign fail, so the set already in choice stays.
std::optional<std::string> charsetName(std::string_view text) {
    // A set the session cannot convert would fail only at the connect.
    if (!isCharsetName(text) || !clientEncodingForCharset(text)) return std::nullopt;
    return std::string(text);
}

void chooseTls(TConnectionChoice& choice, TTlsMode mode) {
    choice.options.tls = mode;
    choice.tlsModeChosen = true;
}

TSettingAssignment parseTls(std::string_view text) {
    const std::optional<TTlsMode> mode = parseTlsMode(text);
    if (!mode) return {};
    return [mode = *mode](TConnectionChoice& choice) { chooseTls(choice, mode); };
}

TSettingAssignment parseTlsCa(std::string_view text) {
    return [file = std::string(text)](TConnectionChoice& choice) {
        choice.options.tlsCa = file;
        choice.tlsCaChosen = !file.empty();
    };
}

// Sets the setting in choice; false, leaving choice alone, when text does not hold.
bool assignSetting(const TConnectionSetting& setting, TConnectionChoice& choice,
                   std::string_view text) {
    const TSettingAssignment assignment = setting.parse(text);
    if (!assignment) return false;
    assignment(choice);
    return true;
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

void assignIfHolds(const TConnectionSetting& setting, std::string_view where, std::string_view key,
                   const std::string& value, TConnectionChoice& choice,
                   std::vector<std::string>& problems) {
    if (assignSetting(setting, choice, value)) return;
    std::string problem =
        std::string(where) + std::string(key) + "='" + shownValue(value) + "' is not valid";
    if (!setting.expected.empty()) problem += " (" + std::string(setting.expected) + ")";
    if (setting.mustHold)
        refuseConnection(choice, problem, problems);
    else
        problems.push_back(problem + "; ignored");
}

// The mariadb client's TLS options, each spelt as it compares them: in lower case, "_"
// as "-".
constexpr std::string_view ClientTlsOptions[] = {"ssl",         "ssl-verify-server-cert",
                                                 "ssl-ca",      "ssl-cert",
                                                 "ssl-key",     "ssl-capath",
                                                 "ssl-cipher",  "ssl-crl",
                                                 "ssl-crlpath", "tls-version"};
// The client's prefixes, which it tries on a name that is no option of its own.
constexpr std::string_view ClientPrefixes[] = {"skip-",  "disable-", "enable-",
                                               "loose-", "maximum-", "autoset-"};

std::string clientSpelling(std::string_view key) {
    std::string name(key);
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c == '_') c = '-';
    }
    return name;
}

bool namesTls(std::string_view key) {
    const std::string spelt = clientSpelling(key);
    return spelt.find("ssl") != std::string::npos || spelt.find("tls") != std::string::npos;
}

bool isWord(std::string_view text, std::initializer_list<std::string_view> words) {
    const std::string lower = clientSpelling(text);
    return std::find(words.begin(), words.end(), lower) != words.end();
}

// What the mariadb client makes of its TLS options, as it sets them one after another:
// its TLS is on unless switched off, and a file for it switches it on again.
struct TClientTls {
    bool useTls = true;
    bool verify = false;
    std::optional<std::string> ca, cert, key;
};

// The entry taken into tls as the client takes it; why it is not understood otherwise.
std::optional<std::string> readTlsEntry(const platform::OptionFileEntry& entry, TClientTls& tls) {
    // The client reads "group.name" as "name" for some programs; none of its TLS options.
    if (entry.key.find('.') != std::string::npos)
        return std::string("a name with a '.' is not one of the client's");
    const std::string spelt = clientSpelling(entry.key);
    std::string_view name = spelt;
    while (name.starts_with("loose-"))
        name.remove_prefix(6);
    enum { none, off, on } prefix = none;
    for (const auto& [word, meaning] :
         {std::pair{std::string_view("skip-"), off}, std::pair{std::string_view("disable-"), off},
          std::pair{std::string_view("enable-"), on}})
        if (name.starts_with(word)) {
            prefix = meaning;
            name.remove_prefix(word.size());
            break;
        }
    // The client keeps only the meaning of the last of several prefixes (skip-enable-ssl
    // enables it): a reader would not guess that. maximum- and autoset- it refuses here.
    for (std::string_view word : ClientPrefixes)
        if (name.starts_with(word))
            return "the prefix " + std::string(word) +
                   " is not taken there; write loose- at most, then one of enable-, disable-, "
                   "skip-";
    const std::optional<std::string>& value = entry.value;
    if (name == "ssl" || name == "ssl-verify-server-cert") {
        bool& flag = name == "ssl" ? tls.useTls : tls.verify;
        if (prefix == none) {
            if (!value || isWord(*value, {"1", "on", "true"}))
                flag = true;
            else if (isWord(*value, {"0", "off", "false"}))
                flag = false;
            else
                return std::string("a switch takes no value, or 1, 0, ON, OFF, TRUE or FALSE");
            return std::nullopt;
        }
        // As the client reads them, only a 0 turns a prefix round (enable-ssl=0 is off,
        // enable-ssl=off is on): a word there would read the other way to a person.
        if (value && *value != "0" && *value != "1")
            return std::string("after enable-, disable- or skip- a switch takes no value, or 0 "
                               "or 1");
        flag = (prefix == on) != (value && *value == "0");
        return std::nullopt;
    }
    if (name == "ssl-ca" || name == "ssl-cert" || name == "ssl-key") {
        if (prefix != none)
            return std::string("a file's option takes no enable-, disable- or skip-");
        if (!value || value->empty()) return std::string("the option needs a file name");
        (name == "ssl-ca" ? tls.ca : name == "ssl-cert" ? tls.cert : tls.key) = *value;
        tls.useTls = true;
        return std::nullopt;
    }
    if (std::find(std::begin(ClientTlsOptions), std::end(ClientTlsOptions), name) !=
        std::end(ClientTlsOptions))
        return "the client's " + std::string(name) +
               " is not applied here, and a connection without it could be weaker";
    if (name == "ssl-mode")
        return std::string("the mariadb client knows no ssl-mode; ssl-verify-server-cert asks "
                           "it to verify the server");
    return std::string("it is none of the mariadb client's TLS options (ssl, ssl-ca, ssl-cert, "
                       "ssl-key, ssl-verify-server-cert, ...), in full");
}

// The row of an option file's key, which the table holds for each one asked for here.
bool assignOptionFileKey(std::string_view key, TConnectionChoice& choice, std::string_view text) {
    for (const TConnectionSetting& setting : connectionSettingsTable())
        if (setting.optionFileKey == key) return assignSetting(setting, choice, text);
    return false;
}

void applyOptionFileTls(const platform::OptionFileKeys& files, TConnectionChoice& choice,
                        std::vector<std::string>& problems) {
    TClientTls tls;
    bool understood = true;
    for (const platform::OptionFileEntry& entry : files.entries) {
        const std::optional<std::string> why = readTlsEntry(entry, tls);
        if (!why) continue;
        understood = false;
        std::string written = shownValue(entry.key);
        if (entry.value) written += "='" + shownValue(*entry.value) + "'";
        refuseConnection(choice,
                         "option file " + entry.origin + ": " + written + " is not understood (" +
                             *why + ")",
                         problems);
    }
    if (understood && !files.entries.empty()) {
        if (tls.verify)
            assignOptionFileKey("ssl-verify-server-cert", choice, "");
        else if (!tls.useTls)
            chooseTls(choice, TTlsMode::disabled);
        // Without its TLS on, the client hands none of the files to the library.
        if (tls.useTls)
            for (const auto& [key, file] :
                 {std::pair{"ssl-ca", &tls.ca}, std::pair{"ssl-cert", &tls.cert},
                  std::pair{"ssl-key", &tls.key}})
                if (*file) assignOptionFileKey(key, choice, **file);
    }
    if (files.passedOver) {
        chooseTls(choice, TTlsMode::verifyIdentity);
        problems.push_back("an option file was passed over, and it may have asked for more: tls "
                           "stands for verify-identity (a mode in navlook.conf or --tls still "
                           "wins)");
    }
}

} // namespace

const std::vector<TConnectionSetting>& connectionSettingsTable() {
    static const std::vector<TConnectionSetting> table = {
        {.key = "host",
         .optionFileKey = "host",
         .flag = "--host",
         .shortFlag = 'h',
         .valueName = "HOST",
         .help = "server address (default: navlook.conf's, else an\noption file's, else localhost)",
         .defaultText = "localhost",
         .parse = [](std::string_view v) { return setChoiceText(v, &TConnectionChoice::host); }},
        {.key = "user",
         .optionFileKey = "user",
         .flag = "--user",
         .shortFlag = 'u',
         .valueName = "USER",
         .help = "user name (default: navlook.conf's, else an option\nfile's, else orv)",
         .defaultText = platform::DefaultUserName,
         .parse = [](std::string_view v) { return setChoiceText(v, &TConnectionChoice::user); }},
        // The password is never a setting of navlook.conf or an option: only the option
        // files' key is read here (the keyring, -p and --password-stdin come elsewhere).
        {.optionFileKey = "password",
         .kind = TOptionKind::secret,
         .parse =
             [](std::string_view v) { return setChoiceText(v, &TConnectionChoice::password); }},
        {.key = "port",
         .optionFileKey = "port",
         .flag = "--port",
         .shortFlag = 'P',
         .valueName = "PORT",
         .help = "TCP port of the server, 1-65535 (default:\nMYSQL_TCP_PORT, navlook.conf's, an "
                 "option file's,\nelse 3306)",
         .defaultText = "3306",
         .expected = "a port from 1 to 65535",
         .parse =
             [](std::string_view v) { return setOption(parsePort(v), &TConnectionOptions::port); },
         .mustHold = true},
        {.key = "socket",
         .optionFileKey = "socket",
         .flag = "--socket",
         .shortFlag = 'S',
         .valueName = "SOCKET",
         .help = "Unix socket, used for the host localhost (default:\nMYSQL_UNIX_PORT, "
                 "navlook.conf's, an option\nfile's, else the client library's own)",
         .parse = [](std::string_view v) { return setOptionText(v, &TConnectionOptions::socket); }},
        // The mariadb client's: TCP to the host localhost, or its socket, named outright.
        {.optionFileKey = "protocol",
         .flag = "--protocol",
         .valueName = "tcp|socket",
         .help = "tcp: the host localhost over TCP, not its socket;\nsocket: the local socket, "
                 "for the host localhost\nalone (default: an option file's, else the socket\nfor "
                 "localhost, TCP for any other host)",
         .expected = "tcp or socket",
         .parse =
             [](std::string_view v) {
                 return setOption(parseProtocol(v), &TConnectionOptions::protocol);
             },
         .mustHold = true},
        {.key = "connect_timeout",
         .flag = "--connect-timeout",
         .valueName = "SECONDS",
         .help = "longest wait for the connection (default 10;\n0: the client library's own; at "
                 "most 86400)",
         .defaultText = DefaultConnectTimeoutText,
         .expected = "a number of seconds from 0 to 86400",
         .parse =
             [](std::string_view v) {
                 return setOption(parseTimeoutSeconds(v), &TConnectionOptions::connectTimeout);
             }},
        {.key = "read_timeout",
         .flag = "--read-timeout",
         .valueName = "SECONDS",
         .help = "longest wait for each read or write (default 120;\n0: the client library's "
                 "own; at most 86400)",
         .defaultText = DefaultReadTimeoutText,
         .expected = "a number of seconds from 0 to 86400",
         .parse =
             [](std::string_view v) {
                 return setOption(parseTimeoutSeconds(v), &TConnectionOptions::readTimeout);
             }},
        // The two waits above are per read or write; this one bounds the whole search.
        {.key = "search_timeout",
         .flag = "--search-timeout",
         .valueName = "SECONDS",
         .help = "longest time for the whole search, from the\nconnection to the last row and the "
                 "closing\npings (default 600; 0: none; at most 86400)",
         .defaultText = DefaultSearchTimeoutText,
         .expected = "a number of seconds from 0 to 86400",
         .parse =
             [](std::string_view v) {
                 return setOption(parseTimeoutSeconds(v), &TConnectionOptions::searchTimeout);
             }},
        // A mode that cannot be read must not weaken the connection, least of all in the
        // window, which shows no problems: the strictest one stands in for it.
        {.key = "tls",
         .flag = "--tls",
         .valueName = "MODE",
         .help = "disabled, preferred (default; verify-ca with a CA\nfile), required, verify-ca "
                 "or verify-identity",
         .defaultText = "preferred",
         .expected = "one of disabled, preferred, required, verify-ca, verify-identity",
         .parse = parseTls,
         .fallback = "verify-identity"},
        // The mariadb client's switch: on, it checks the server's certificate and name.
        {.optionFileKey = "ssl-verify-server-cert",
         .kind = TOptionKind::toggle,
         .expected = "a switch: bare, 1, 0, ON, OFF, TRUE or FALSE",
         .parse = [](std::string_view) -> TSettingAssignment {
             return [](TConnectionChoice& c) { chooseTls(c, TTlsMode::verifyIdentity); };
         }},
        {.key = "tls_ca",
         .optionFileKey = "ssl-ca",
         .flag = "--tls-ca",
         .kind = TOptionKind::file,
         .valueName = "FILE",
         .help = "CA certificates to verify the server against; without\na --tls of its own "
                 "source it means verify-ca",
         .parse = parseTlsCa},
        {.key = "tls_cert",
         .optionFileKey = "ssl-cert",
         .flag = "--tls-cert",
         .kind = TOptionKind::file,
         .valueName = "FILE",
         .help = "client certificate (PEM), for an account that\nrequires one (REQUIRE X509)",
         .parse =
             [](std::string_view v) { return setOptionText(v, &TConnectionOptions::tlsCert); }},
        {.key = "tls_key",
         .optionFileKey = "ssl-key",
         .flag = "--tls-key",
         .kind = TOptionKind::file,
         .valueName = "FILE",
         .help = "the client certificate's private key (PEM)",
         .parse = [](std::string_view v) { return setOptionText(v, &TConnectionOptions::tlsKey); }},
        {.key = "server_public_key",
         .flag = "--server-public-key",
         .kind = TOptionKind::file,
         .valueName = "FILE",
         .help = "the server's RSA public key (PEM), pinned: lets\ncaching_sha2_password and "
                 "sha256_password log in with\n--tls disabled, the password encrypted to this key",
         .parse =
             [](std::string_view v) {
                 return setOptionText(v, &TConnectionOptions::serverPublicKey);
             }},
        {.key = "charset",
         .flag = "--charset",
         .valueName = "NAME",
         .help = "connection character set (default utf8mb4)",
         .defaultText = "utf8mb4",
         .expected = "utf8mb4, utf8mb3, utf8 or a set that the README lists under Character set",
         .parse =
             [](std::string_view v) {
                 return setOption(charsetName(v), &TConnectionOptions::charset);
             }},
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

bool isTlsOptionFileKey(std::string_view key) {
    if (namesTls(key)) return true;
    const std::string spelt = clientSpelling(key);
    std::string_view name = spelt;
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (std::string_view prefix : ClientPrefixes)
            if (name.starts_with(prefix)) {
                name.remove_prefix(prefix.size());
                stripped = true;
            }
    }
    return name.size() >= 2 &&
           std::any_of(std::begin(ClientTlsOptions), std::end(ClientTlsOptions),
                       [name](std::string_view option) { return option.starts_with(name); });
}

void applySettingsFile(const platform::ConnectionSettings& settings, TConnectionChoice& choice,
                       std::vector<std::string>& problems) {
    if (settings.password) choice.password = settings.password;
    for (const TConnectionSetting& setting : connectionSettingsTable()) {
        if (setting.key.empty()) continue;
        const std::optional<std::string> value = settings.key(setting.key);
        if (!value || assignSetting(setting, choice, *value)) continue;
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
        assignSetting(setting, choice, setting.fallback);
        problems.push_back("setting " + std::string(setting.key) + "='" + shownValue(*value) +
                           "' is not valid; using " + std::string(setting.fallback));
    }
    // A key or a group that nothing reads is named, so that a misspelt one (TLS=,
    // [Connection]) is not taken for a setting that holds.
    for (const auto& entry : settings.keys) {
        const std::string& key = entry.first;
        const auto& table = connectionSettingsTable();
        if (std::any_of(table.begin(), table.end(),
                        [&key](const TConnectionSetting& setting) { return setting.key == key; }))
            continue;
        // One about encryption (TLS=, tls-ca=, ssl-mode=) may have asked for more than
        // the mode that stands without it.
        if (namesTls(key))
            refuseConnection(choice, "setting " + shownValue(key) + " is not understood", problems);
        else
            problems.push_back("setting " + shownValue(key) + " is not understood; ignored");
    }
    for (const std::string& group : settings.otherGroups)
        problems.push_back("group [" + shownValue(group) + "] is not understood; ignored");
    for (const auto& [group, key] : settings.otherGroupKeys)
        if (namesTls(key))
            refuseConnection(choice,
                             "setting " + shownValue(key) + " of the group [" + shownValue(group) +
                                 "] is not understood (the settings are those of [connection])",
                             problems);
    // So must a file that was passed over: it may have asked for a stricter mode.
    if (settings.fileProblem) chooseTls(choice, TTlsMode::verifyIdentity);
}

void applyOptionFileKeys(const platform::OptionFileKeys& files, TConnectionChoice& choice,
                         std::vector<std::string>& problems) {
    for (const TConnectionSetting& setting : connectionSettingsTable()) {
        if (setting.optionFileKey.empty() || isTlsOptionFileKey(setting.optionFileKey)) continue;
        // The client takes a beginning of an option's name for the option (pass= for
        // password=): read as nothing here, it would log in or connect otherwise than the
        // client does. Beside the whole name, that one stands here.
        for (const auto& [key, value] : files.keys)
            if (key.size() >= 2 && key.size() < setting.optionFileKey.size() &&
                setting.optionFileKey.starts_with(key) &&
                !files.keys.contains(setting.optionFileKey)) {
                const auto origin = files.origins.find(key);
                refuseConnection(
                    choice,
                    "option file" +
                        (origin == files.origins.end() ? std::string() : " " + origin->second) +
                        ": " + key + " is short for " + std::string(setting.optionFileKey) +
                        " to the mariadb client; write " + std::string(setting.optionFileKey),
                    problems);
            }
        const auto found = files.keys.find(setting.optionFileKey);
        if (found == files.keys.end()) continue;
        const auto origin = files.origins.find(setting.optionFileKey);
        const std::string where = origin == files.origins.end()
                                      ? "option file: "
                                      : "option file " + origin->second + ": ";
        assignIfHolds(setting, where, setting.optionFileKey, found->second, choice, problems);
    }
    applyOptionFileTls(files, choice, problems);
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
