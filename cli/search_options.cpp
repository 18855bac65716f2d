#include "search_options.h"

#include <functional>
#include <map>

namespace {

// Assigns a value; false when it does not hold, and then `expected` says what would.
struct TValueOption {
    TValueOption(void (*set)(TSearchOptions&, const std::string&))
        : assign([set](TSearchOptions& o, const std::string& v) { set(o, v); return true; }) {}
    TValueOption(bool (*check)(TSearchOptions&, const std::string&), const char* expected)
        : assign(check), expected(expected) {}
    std::function<bool(TSearchOptions&, const std::string&)> assign;
    const char* expected = "";
};

std::optional<TOutputFormat> parseOutputFormat(const std::string& text) {
    if (text == "lines") return TOutputFormat::lines;
    if (text == "tsv") return TOutputFormat::tsv;
    if (text == "csv") return TOutputFormat::csv;
    if (text == "json") return TOutputFormat::json;
    return std::nullopt;
}

const std::map<std::string, TValueOption>& valueOptions() {
    static const std::map<std::string, TValueOption> options = {
        {"--rows", {[](TSearchOptions& o, const std::string& v) { o.request.RowLimitText = v; }}},
        {"--time", {[](TSearchOptions& o, const std::string& v) { o.request.TimeFilter = v; }}},
        {"--name", {[](TSearchOptions& o, const std::string& v) { o.request.NameFilter = v; }}},
        {"--url", {[](TSearchOptions& o, const std::string& v) { o.request.UrlFilter = v; }}},
        {"--ip", {[](TSearchOptions& o, const std::string& v) { o.request.IpFilter = v; }}},
        {"--mac", {[](TSearchOptions& o, const std::string& v) { o.request.MacFilter = v; }}},
        {"--library", {[](TSearchOptions& o, const std::string& v) { o.libraryFile = v; }}},
        {"--format", {[](TSearchOptions& o, const std::string& v) {
                          auto format = parseOutputFormat(v);
                          if (format) o.format = *format;
                          return format.has_value();
                      },
                      "one of lines, tsv, csv, json"}},
    };
    return options;
}

// A connection setting's option: checked now, applied over the settings later.
bool assignConnectionFlag(TSearchOptions& options, const TConnectionSetting& setting,
                          const std::string& value) {
    TConnectionChoice check;
    if (!setting.assign(check, value)) return false;
    options.connectionFlags.emplace_back(&setting, value);
    return true;
}

const std::map<std::string, void (*)(TSearchOptions&)>& flagOptions() {
    static const std::map<std::string, void (*)(TSearchOptions&)> options = {
        {"--password-stdin", [](TSearchOptions& o) { o.passwordFromStdin = true; }},
        {"--advanced", [](TSearchOptions& o) { o.request.Advanced = true; }},
        {"--verbose", [](TSearchOptions& o) { o.verbose = true; }},
        {"--help", [](TSearchOptions& o) { o.showHelp = true; }},
        {"--version", [](TSearchOptions& o) { o.showVersion = true; }},
    };
    return options;
}

} // namespace

TParsedOptions parseSearchOptions(const std::vector<std::string>& args) {
    TParsedOptions parsed;
    parsed.options.request.RowLimitText = "1000";
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);

        if (auto flag = flagOptions().find(name); flag != flagOptions().end()) {
            if (equals != std::string::npos) {
                parsed.error = "option " + name + " takes no value";
                return parsed;
            }
            flag->second(parsed.options);
            continue;
        }
        const TConnectionSetting* setting = connectionSettingOfFlag(name);
        auto option = valueOptions().find(name);
        if (setting == nullptr && option == valueOptions().end()) {
            parsed.error = arg.rfind("--", 0) == 0 ? "unknown option " + name
                                                   : "unexpected argument '" + arg + "'";
            return parsed;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // The value is taken as it stands, even when it starts with "--": a filter
            // may be any text.
            value = args[++i];
        } else {
            parsed.error = "option " + name + " needs a value";
            return parsed;
        }
        const bool holds = setting != nullptr ? assignConnectionFlag(parsed.options, *setting, value)
                                              : option->second.assign(parsed.options, value);
        if (!holds) {
            const std::string expected(setting != nullptr ? setting->expected : option->second.expected);
            parsed.error = "option " + name + " takes " + expected + ", not '" + value + "'";
            return parsed;
        }
    }
    return parsed;
}

bool needsKeyringPassword(const TSearchOptions& options) { return !options.passwordFromStdin; }

void applyConnectionDefaults(TSearchOptions& options, const platform::ConnectionSettings& settings,
                             std::vector<std::string>& problems) {
    TConnectionChoice choice = connectionChoiceFromSettings(settings, problems);
    for (const auto& [setting, value] : options.connectionFlags) setting->assign(choice, value);
    options.request.Host = choice.host.value_or(std::string(connectionSettingOfFlag("--host")->defaultText));
    options.request.User = choice.user.value_or(std::string(connectionSettingOfFlag("--user")->defaultText));
    if (!options.passwordFromStdin) options.request.Password = choice.password.value_or("");
    options.connection = choice.options;
}

TPasswordLine readPasswordLine(std::istream& in) {
    TPasswordLine result;
    std::string line;
    bool ended = false; // a line end, or the stream's end after at least one byte
    std::streambuf* input = in.rdbuf();
    // One byte more than the longest password may hold its CR.
    while (line.size() <= MaxPasswordBytes + 1) {
        const int c = input->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            ended = !line.empty();
            break;
        }
        if (c == '\n') {
            ended = true;
            break;
        }
        if (c == '\0') {
            result.problem = "the password line on standard input holds a NUL byte";
            return result;
        }
        line.push_back(static_cast<char>(c));
    }
    if (line.size() > MaxPasswordBytes + 1) {
        result.problem = "the password line on standard input is longer than 64 KiB";
        return result;
    }
    if (!ended) {
        result.problem = "no password line on standard input";
        return result;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > MaxPasswordBytes)
        result.problem = "the password line on standard input is longer than 64 KiB";
    else
        result.password = std::move(line);
    return result;
}

std::string usageText() {
    return std::string("Usage: navlook-search [OPTION]...\n"
           "Runs one search over ie.ielog and writes its lines, or its records, to standard\n"
           "output.\n"
           "\n") +
           connectionHelpText() +
           "  --password-stdin   read the password from the first line of standard input,\n"
           "                     after the prompt 'Password: ' on a terminal (default: the\n"
           "                     window's setting, else empty)\n"
           "  --rows TEXT        row limit, as typed into the window (default 1000)\n"
           "  --time TEXT        time filter: >DIGITS, <DIGITS or =TEXT\n"
           "  --name TEXT        part of the machine name\n"
           "  --url TEXT         part of the web address\n"
           "  --ip TEXT          part of the IP address (with --advanced)\n"
           "  --mac TEXT         part of the MAC address (with --advanced)\n"
           "  --advanced         advanced mode: IP and MAC filters and lines\n"
           "  --format FORMAT    lines (default), tsv, csv or json. In lines a value's\n"
           "                     controls show as signs (U+2400 plus the code for C0, U+2421\n"
           "                     for DEL, U+2426 for C1, U+2424 for U+2028, U+00B6 for\n"
           "                     U+2029), so that each visit is one line. In tsv, csv and json\n"
           "                     standard output holds one record per listed row (time,\n"
           "                     name, url, and ip, mac with --advanced) and the other\n"
           "                     lines go to standard error; tsv escapes as the mariadb\n"
           "                     client's batch mode (NULL as \\N), csv follows RFC 4180\n"
           "                     with CRLF line ends, json writes one object a line (NULL as\n"
           "                     null) and replaces bytes that are not UTF-8 with U+FFFD\n"
           "  --verbose          say on standard error which client library was loaded and\n"
           "                     why a connection or statement failed (the library's error\n"
           "                     number and text, or the session's own reason for a login\n"
           "                     method that it refused)\n"
           "  --library FILE     client library file to load instead of the default\n"
           "  --help             show this text\n"
           "  --version          show the version\n"
           "\n"
           "Exit status: 0 when the search counted 0 or more rows; 1 when the connection\n"
           "failed, the count is -1 or the lines could not be written; 2 for bad usage or\n"
           "a row limit that is not a number.\n";
}

std::vector<std::string> searchOptionNames() {
    std::vector<std::string> names;
    for (const auto& [name, option] : valueOptions()) names.push_back(name);
    for (const auto& [name, option] : flagOptions()) names.push_back(name);
    for (const TConnectionSetting& setting : connectionSettingsTable())
        if (!setting.flag.empty()) names.emplace_back(setting.flag);
    return names;
}
