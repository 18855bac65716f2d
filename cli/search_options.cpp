#include "search_options.h"

#include <functional>
#include <map>

namespace {

struct TValueOption {
    std::function<void(TSearchOptions&, const std::string&)> assign;
};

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
    };
    return options;
}

const std::map<std::string, void (*)(TSearchOptions&)>& flagOptions() {
    static const std::map<std::string, void (*)(TSearchOptions&)> options = {
        {"--password-stdin", [](TSearchOptions& o) { o.passwordFromStdin = true; }},
        {"--advanced", [](TSearchOptions& o) { o.request.Advanced = true; }},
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
        if (equals != std::string::npos) {
            option->second.assign(parsed.options, arg.substr(equals + 1));
        } else if (i + 1 < args.size()) {
            // The value is taken as it stands, even when it starts with "--": a filter
            // may be any text.
            option->second.assign(parsed.options, args[++i]);
        } else {
            parsed.error = "option " + name + " needs a value";
            return parsed;
        }
    }
    return parsed;
}

bool needsConnectionSettings(const TSearchOptions& options) {
    return !options.hostGiven || !options.userGiven || !options.passwordFromStdin;
}

void applyConnectionDefaults(TSearchOptions& options, const platform::ConnectionSettings& settings) {
    if (!options.hostGiven) options.request.Host = settings.host.value_or("localhost");
    if (!options.userGiven) options.request.User = settings.user.value_or("orv");
    if (!options.passwordFromStdin) options.request.Password = settings.password.value_or("");
}

std::string readFirstLine(std::istream& in) {
    std::string line;
    if (std::getline(in, line) && !in.eof() && !line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::string usageText() {
    return "Usage: navlook-search [OPTION]...\n"
           "Runs one search over ie.ielog and writes its lines to standard output.\n"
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
           "  --library FILE     client library file to load instead of the default\n"
           "  --help             show this text\n"
           "  --version          show the version\n"
           "\n"
           "Exit status: 0 when the search counted 0 or more rows; 1 when the connection\n"
           "failed, the count is -1 or the lines could not be written; 2 for bad usage or\n"
           "a row limit that is not a number.\n";
}
