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
        {"--host", {[](TSearchOptions& o, const std::string& v) { o.request.Host = v; o.hostGiven = true; }}},
        {"--user", {[](TSearchOptions& o, const std::string& v) { o.request.User = v; o.userGiven = true; }}},
        {"--rows", {[](TSearchOptions& o, const std::string& v) { o.request.RowLimitText = v; }}},
        {"--time", {[](TSearchOptions& o, const std::string& v) { o.request.TimeFilter = v; }}},
        {"--name", {[](TSearchOptions& o, const std::string& v) { o.request.NameFilter = v; }}},
        {"--url", {[](TSearchOptions& o, const std::string& v) { o.request.UrlFilter = v; }}},
        {"--ip", {[](TSearchOptions& o, const std::string& v) { o.request.IpFilter = v; }}},
        {"--mac", {[](TSearchOptions& o, const std::string& v) { o.request.MacFilter = v; }}},
        {"--library", {[](TSearchOptions& o, const std::string& v) { o.libraryFile = v; }}},
        {"--port", {[](TSearchOptions& o, const std::string& v) { o.port = parsePort(v); return o.port.has_value(); },
                    "a port from 1 to 65535"}},
        {"--socket", {[](TSearchOptions& o, const std::string& v) { o.socket = v; }}},
        {"--connect-timeout",
         {[](TSearchOptions& o, const std::string& v) { o.connectTimeout = parseTimeoutSeconds(v); return o.connectTimeout.has_value(); },
          "a number of seconds"}},
        {"--read-timeout",
         {[](TSearchOptions& o, const std::string& v) { o.readTimeout = parseTimeoutSeconds(v); return o.readTimeout.has_value(); },
          "a number of seconds"}},
        {"--search-timeout",
         {[](TSearchOptions& o, const std::string& v) { o.searchTimeout = parseTimeoutSeconds(v); return o.searchTimeout.has_value(); },
          "a number of seconds"}},
        {"--tls", {[](TSearchOptions& o, const std::string& v) { o.tls = parseTlsMode(v); return o.tls.has_value(); },
                   "one of disabled, preferred, required, verify-ca, verify-identity"}},
        {"--tls-ca", {[](TSearchOptions& o, const std::string& v) { o.tlsCa = v; }}},
        {"--charset", {[](TSearchOptions& o, const std::string& v) { o.charset = v; return isCharsetName(v); },
                       "a character set name"}},
        {"--format", {[](TSearchOptions& o, const std::string& v) {
                          auto format = parseOutputFormat(v);
                          if (format) o.format = *format;
                          return format.has_value();
                      },
                      "one of lines, tsv, csv, json"}},
    };
    return options;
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
        auto option = valueOptions().find(name);
        if (option == valueOptions().end()) {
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
        if (!option->second.assign(parsed.options, value)) {
            parsed.error = "option " + name + " takes " + option->second.expected + ", not '" + value + "'";
            return parsed;
        }
    }
    return parsed;
}

bool needsKeyringPassword(const TSearchOptions& options) { return !options.passwordFromStdin; }

void applyConnectionDefaults(TSearchOptions& options, const platform::ConnectionSettings& settings,
                             std::vector<std::string>& problems) {
    if (!options.hostGiven) options.request.Host = settings.host.value_or("localhost");
    if (!options.userGiven) options.request.User = settings.user.value_or(platform::DefaultUserName);
    if (!options.passwordFromStdin) options.request.Password = settings.password.value_or("");

    TConnectionOptions& connection = options.connection;
    connection = connectionOptionsFromSettings(settings, problems);
    if (options.port) connection.port = *options.port;
    if (options.socket) connection.socket = *options.socket;
    if (options.connectTimeout) connection.connectTimeout = *options.connectTimeout;
    if (options.readTimeout) connection.readTimeout = *options.readTimeout;
    if (options.searchTimeout) connection.searchTimeout = *options.searchTimeout;
    if (options.tls) connection.tls = *options.tls;
    if (options.tlsCa) connection.tlsCa = *options.tlsCa;
    if (options.charset) connection.charset = *options.charset;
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
    return "Usage: navlook-search [OPTION]...\n"
           "Runs one search over ie.ielog and writes its lines, or its records, to standard\n"
           "output.\n"
           "\n"
           "  --host TEXT        server address (default: the window's setting, else localhost)\n"
           "  --user TEXT        user name (default: the window's setting, else orv)\n"
           "  --password-stdin   read the password from the first line of standard input\n"
           "                     (default: the window's setting, else empty)\n"
           "  --rows TEXT        row limit, as typed into the window (default 1000)\n"
           "  --time TEXT        time filter: >DIGITS, <DIGITS or =TEXT\n"
           "  --name TEXT        part of the machine name\n"
           "  --url TEXT         part of the web address\n"
           "  --ip TEXT          part of the IP address (with --advanced)\n"
           "  --mac TEXT         part of the MAC address (with --advanced)\n"
           "  --advanced         advanced mode: IP and MAC filters and lines\n"
           "  --port N           TCP port of the server, 1-65535 (default 3306)\n"
           "  --socket PATH      Unix socket, used for the host localhost\n"
           "  --connect-timeout SECONDS  longest wait for the connection (default 10;\n"
           "                     0: the client library's own; at most 86400)\n"
           "  --read-timeout SECONDS     longest wait for each read or write (default 120;\n"
           "                     0: the client library's own; at most 86400)\n"
           "  --search-timeout SECONDS   longest time for the whole search, from the\n"
           "                     connection to the last row (default 600; 0: none; at\n"
           "                     most 86400)\n"
           "  --tls MODE         disabled, preferred (default), required, verify-ca or\n"
           "                     verify-identity\n"
           "  --tls-ca FILE      CA certificates for verify-ca and verify-identity\n"
           "  --charset NAME     connection character set (default utf8mb4)\n"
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
           "                     number and text)\n"
           "  --library FILE     client library file to load instead of the default\n"
           "  --help             show this text\n"
           "  --version          show the version\n"
           "\n"
           "Exit status: 0 when the search counted 0 or more rows; 1 when the connection\n"
           "failed, the count is -1 or the lines could not be written; 2 for bad usage or\n"
           "a row limit that is not a number.\n";
}
