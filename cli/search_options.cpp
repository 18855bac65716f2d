#include "search_options.h"

#include <getopt.h>

#include <climits>
#include <cstring>

#include "platform/integer_conversion.h"
#include "search/search_query.h"

namespace {

// One of navlook-search's own options (the connection settings' come from their table).
struct TSearchOption {
    const char* flag;
    char shortFlag; // 0: none
    int argument;   // no_argument, required_argument or optional_argument, as getopt_long
    const char* valueName;
    const char* help;
    // Takes the value (null for no_argument); false when it does not hold.
    bool (*assign)(TSearchOptions& options, const char* value);
    const char* expected; // what a value must be, for the message
};

std::optional<TOutputFormat> parseOutputFormat(std::string_view text) {
    if (text == "lines") return TOutputFormat::lines;
    if (text == "tsv") return TOutputFormat::tsv;
    if (text == "csv") return TOutputFormat::csv;
    if (text == "json") return TOutputFormat::json;
    return std::nullopt;
}

// The largest row limit the window's box takes: every row a count can report.
const std::string EveryRow = std::to_string(INT32_MAX);

bool assignRowLimit(TSearchOptions& o, const char* value) {
    if (std::strcmp(value, "all") == 0) {
        o.request.RowLimitText = EveryRow;
        return true;
    }
    try {
        if (StrToInt(value) < 0) return false;
    } catch (const EConvertError&) {
        return false;
    }
    o.request.RowLimitText = value;
    return true;
}

// The digits of a time filter that the server reads as a number: only 14 (or 8) spell
// a time in full; other lengths it reads otherwise, or not as a time at all.
std::optional<std::string> timeDigitsWarning(const std::string& filter) {
    if (filter.size() < 2 || (filter[0] != '<' && filter[0] != '>')) return std::nullopt;
    const std::string digits = filter.substr(1);
    if (digits.size() == 14 || digits.size() == 8) return std::nullopt;
    std::string reading;
    if (digits.size() == 6 || digits.size() == 12) {
        // Two-digit years 70-99 are the 1900s, 00-69 the 2000s.
        const std::string century = digits.compare(0, 2, "70") >= 0 ? "19" : "20";
        reading = "as YYMMDD" + std::string(digits.size() == 12 ? "hhmmss" : "") + ", " + century +
                  digits.substr(0, 2) + "-" + digits.substr(2, 2) + "-" + digits.substr(4, 2);
    } else {
        reading = "as no time at all: it may match every row or none";
    }
    return "--time '" + filter + "': the server reads " + std::to_string(digits.size()) +
           " digits " + reading + "; write 14 digits (YYYYMMDDhhmmss) or 8 (YYYYMMDD)";
}

bool assignTimeFilter(TSearchOptions& o, const char* value) {
    TSearchRequest check;
    check.TimeFilter = value;
    if (BuildSearchQuery(check, [](const std::string& text) { return text; }).TimeFilterRejected)
        return false;
    o.request.TimeFilter = value;
    if (auto warning = timeDigitsWarning(value)) o.warnings.push_back(*warning);
    return true;
}

const std::vector<TSearchOption>& searchOptions() {
    static const std::vector<TSearchOption> options = {
        {"password", 'p', optional_argument, "", "ask for the password on the terminal",
         [](TSearchOptions& o, const char* value) {
             if (value != nullptr) return false; // refused by the parser before this
             o.passwordSource = TPasswordSource::prompt;
             return true;
         },
         ""},
        {"password-stdin", 0, no_argument, "",
         "read the password from the first line of standard\ninput, after the prompt 'Password: ' "
         "on a terminal\n(default: the keyring, else the option files)",
         [](TSearchOptions& o, const char*) {
             o.passwordSource = TPasswordSource::standardInput;
             return true;
         },
         ""},
        {"defaults-file", 0, required_argument, "FILE", "read this option file alone",
         [](TSearchOptions& o, const char* value) {
             o.defaultsFile = value;
             return true;
         },
         ""},
        {"no-defaults", 0, no_argument, "", "read no option file",
         [](TSearchOptions& o, const char*) {
             o.noDefaults = true;
             return true;
         },
         ""},
        {"rows", 0, required_argument, "N|all",
         "row limit (default 1000); all lists every row", assignRowLimit,
         "a whole number from 0, or all"},
        {"time", 0, required_argument, "FILTER",
         ">DIGITS (later), <DIGITS (earlier) or =TEXT; the\ndigits as YYYYMMDDhhmmss or YYYYMMDD",
         assignTimeFilter, ">DIGITS, <DIGITS or =TEXT"},
        {"name", 0, required_argument, "TEXT", "part of the machine name",
         [](TSearchOptions& o, const char* value) {
             o.request.NameFilter = value;
             return true;
         },
         ""},
        {"url", 0, required_argument, "TEXT", "part of the web address",
         [](TSearchOptions& o, const char* value) {
             o.request.UrlFilter = value;
             return true;
         },
         ""},
        {"ip", 0, required_argument, "TEXT", "part of the IP address (implies --advanced)",
         [](TSearchOptions& o, const char* value) {
             o.request.IpFilter = value;
             o.request.Advanced = true;
             return true;
         },
         ""},
        {"mac", 0, required_argument, "TEXT", "part of the MAC address (implies --advanced)",
         [](TSearchOptions& o, const char* value) {
             o.request.MacFilter = value;
             o.request.Advanced = true;
             return true;
         },
         ""},
        {"advanced", 0, no_argument, "", "advanced mode: IP and MAC filters and lines",
         [](TSearchOptions& o, const char*) {
             o.request.Advanced = true;
             return true;
         },
         ""},
        {"format", 0, required_argument, "FORMAT",
         "lines (default), tsv, csv or json. In lines a value's\n"
         "controls show as signs (U+2400 plus the code for C0,\n"
         "U+2421 for DEL, U+2426 for C1, U+2424 for U+2028,\n"
         "U+00B6 for U+2029), so that each visit is one line.\n"
         "In tsv, csv and json standard output holds one record\n"
         "per listed row (time, name, url, and ip, mac with\n"
         "--advanced) and the other lines go to standard error;\n"
         "tsv is LOAD DATA INFILE's form (NULL as \\N; tab, line\n"
         "end, carriage return and backslash escaped), csv\n"
         "follows RFC 4180 with CRLF line ends, json writes one\n"
         "object a line (NULL as null) and replaces bytes that\n"
         "are not UTF-8 with U+FFFD",
         [](TSearchOptions& o, const char* value) {
             const auto format = parseOutputFormat(value);
             if (format) o.format = *format;
             return format.has_value();
         },
         "one of lines, tsv, csv, json"},
        {"skip-column-names", 'N', no_argument, "", "no header line in tsv and csv",
         [](TSearchOptions& o, const char*) {
             o.skipColumnNames = true;
             return true;
         },
         ""},
        {"quiet", 'q', no_argument, "",
         "in tsv, csv and json, no connect and count lines on\nstandard error; errors stay",
         [](TSearchOptions& o, const char*) {
             o.quiet = true;
             return true;
         },
         ""},
        {"verbose", 0, no_argument, "",
         "say on standard error which client library was loaded\n"
         "and why a connection or statement failed (the\n"
         "library's error number and text, or the session's own\n"
         "reason for a login method that it refused)",
         [](TSearchOptions& o, const char*) {
             o.verbose = true;
             return true;
         },
         ""},
        {"library", 0, required_argument, "FILE",
         "client library file to load instead of the default",
         [](TSearchOptions& o, const char* value) {
             o.libraryFile = value;
             return true;
         },
         ""},
        {"help", '?', no_argument, "", "show this text",
         [](TSearchOptions& o, const char*) {
             o.showHelp = true;
             return true;
         },
         ""},
        {"version", 'V', no_argument, "", "show the version",
         [](TSearchOptions& o, const char*) {
             o.showVersion = true;
             return true;
         },
         ""},
    };
    return options;
}

// getopt_long's value for an option: its letter, or a number past every letter.
constexpr int FirstLongOnly = 256;

// One row of either table, as the parser meets it.
struct TParserEntry {
    std::string flag; // "--name"
    char shortFlag;
    const TSearchOption* search = nullptr;
    const TConnectionSetting* connection = nullptr;
};

struct TParserTables {
    std::vector<TParserEntry> entries; // by value - FirstLongOnly, or found by letter
    std::vector<option> longOptions;
    std::string shortOptions;
};

const TParserTables& parserTables() {
    static const TParserTables tables = [] {
        TParserTables t;
        for (const TConnectionSetting& setting : connectionSettingsTable())
            if (!setting.flag.empty())
                t.entries.push_back({std::string(setting.flag), setting.shortFlag, nullptr, &setting});
        for (const TSearchOption& search : searchOptions())
            t.entries.push_back({std::string("--") + search.flag, search.shortFlag, &search, nullptr});
        // "+": the first argument that is no option ends the options, so that what follows
        // -p is known to follow it. ":": a missing value is told apart from an unknown option.
        t.shortOptions = "+:";
        for (std::size_t i = 0; i < t.entries.size(); ++i) {
            const TParserEntry& e = t.entries[i];
            const int argument = e.search != nullptr ? e.search->argument : required_argument;
            // '?' is getopt's own answer for an error: -? is told apart by optopt.
            const bool letter = e.shortFlag != 0 && e.shortFlag != '?';
            const int value = letter ? e.shortFlag : FirstLongOnly + static_cast<int>(i);
            t.longOptions.push_back({e.flag.c_str() + 2, argument, nullptr, value});
            if (e.shortFlag != 0 && e.shortFlag != '?')
                t.shortOptions += std::string(1, e.shortFlag) +
                                  (argument == required_argument   ? ":"
                                   : argument == optional_argument ? "::"
                                                                   : "");
        }
        t.longOptions.push_back({nullptr, 0, nullptr, 0});
        return t;
    }();
    return tables;
}

const TParserEntry* entryOfValue(int value) {
    const TParserTables& t = parserTables();
    if (value >= FirstLongOnly && value - FirstLongOnly < static_cast<int>(t.entries.size()))
        return &t.entries[static_cast<std::size_t>(value - FirstLongOnly)];
    for (const TParserEntry& e : t.entries)
        if (e.shortFlag != 0 && e.shortFlag != '?' && e.shortFlag == value) return &e;
    return nullptr;
}

// The option as the user wrote it, without any value: "--name", "-h".
std::string writtenName(const char* arg, int value) {
    if (std::strncmp(arg, "--", 2) == 0) return std::string(arg, std::strcspn(arg, "="));
    return std::string("-") + static_cast<char>(value);
}

// The message for a value that does not hold; a password is never repeated.
std::string refusedValue(const std::string& name, const std::string& expected,
                         const std::string& value) {
    return "option " + name + " takes " + expected + ", not '" + value + "'";
}

constexpr const char* PasswordRefused =
    "a password on the command line is refused, as every user can read it in the process "
    "list; use -p alone to be asked for it, --password-stdin, the keyring or an option file";

} // namespace

TParsedOptions parseSearchOptions(const std::vector<std::string>& args) {
    TParsedOptions parsed;
    parsed.options.request.RowLimitText = "1000";
    std::vector<std::string> copies;
    copies.reserve(args.size() + 1);
    copies.push_back("navlook-search");
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& copy : copies) argv.push_back(copy.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(copies.size());

    const TParserTables& tables = parserTables();
    opterr = 0;
    optind = 0; // 0: getopt_long starts afresh, also after an earlier parse
    auto fail = [&parsed](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };
    for (;;) {
        // The argument that holds the option: getopt_long moves optind past its value.
        const std::size_t at = static_cast<std::size_t>(optind == 0 ? 1 : optind);
        const int c = getopt_long(argc, argv.data(), tables.shortOptions.c_str(),
                                  tables.longOptions.data(), nullptr);
        if (c == -1) break;
        const char* arg = argv[at];
        if (c == '?' && optopt == '?') {
            parsed.options.showHelp = true;
            continue;
        }
        if (c == '?') {
            if (optopt != 0 && std::strncmp(arg, "--", 2) == 0)
                return fail("option " + writtenName(arg, optopt) + " takes no value");
            // An unknown option, named without any value it may carry.
            return fail("unknown option " + (optopt != 0 ? std::string("-") + static_cast<char>(optopt)
                                                          : std::string(arg, std::strcspn(arg, "="))));
        }
        if (c == ':') return fail("option " + writtenName(arg, optopt) + " needs a value");
        const TParserEntry* entry = entryOfValue(c);
        if (entry == nullptr) return fail("unknown option " + writtenName(arg, c));
        const std::string name = writtenName(arg, c);
        if (entry->search != nullptr && entry->search->argument == optional_argument) {
            if (optarg != nullptr) return fail(PasswordRefused);
            entry->search->assign(parsed.options, nullptr);
            continue;
        }
        const bool separateValue = optarg != nullptr && optarg == argv[at + 1];
        if (separateValue && optarg[0] == '-' && optarg[1] != '\0')
            return fail("option " + name + " needs a value, and '" + std::string(optarg) +
                        "' is an option (write " + entry->flag + "=" + optarg +
                        " for a value that starts with -)");
        const std::string value = optarg != nullptr ? optarg : "";
        if (entry->connection != nullptr) {
            TConnectionChoice check;
            if (!entry->connection->assign(check, value))
                return fail(refusedValue(name, std::string(entry->connection->expected), value));
            parsed.options.connectionFlags.emplace_back(entry->connection, value);
        } else if (!entry->search->assign(parsed.options, optarg)) {
            return fail(refusedValue(name, entry->search->expected, value));
        }
    }
    if (optind < argc) {
        const std::string before = argv[static_cast<std::size_t>(optind - 1)];
        // What follows -p or --password may well be the password itself.
        if (optind > 1 && (before == "-p" || before == "--password"))
            return fail(PasswordRefused);
        return fail("unexpected argument '" + std::string(argv[static_cast<std::size_t>(optind)]) + "'");
    }
    return parsed;
}

bool needsKeyringPassword(const TSearchOptions& options) {
    return options.passwordSource == TPasswordSource::settings;
}

void applyConnectionDefaults(TSearchOptions& options, const platform::ConnectionSettings& settings,
                             const std::map<std::string, std::string, std::less<>>& optionFileKeys,
                             std::vector<std::string>& problems) {
    TConnectionChoice choice;
    applyOptionFileKeys(optionFileKeys, choice, problems);
    options.optionFilePassword = choice.password;
    choice.password.reset();
    applySettingsFile(settings, choice, problems);
    applyEnvironment(choice, problems);
    for (const auto& [setting, value] : options.connectionFlags) setting->assign(choice, value);
    settleConnectionChoice(choice);
    options.request.Host = choice.host.value_or(std::string(connectionSettingOfFlag("--host")->defaultText));
    options.request.User = choice.user.value_or(std::string(connectionSettingOfFlag("--user")->defaultText));
    if (needsKeyringPassword(options) && choice.password) options.request.Password = *choice.password;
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
    std::string text = "Usage: navlook-search [OPTION]...\n"
                       "Runs one search over ie.ielog and writes its lines, or its records, to\n"
                       "standard output.\n\nConnection:\n" +
                       connectionHelpText() + "\nSearch and output:\n";
    for (const TSearchOption& o : searchOptions())
        text += helpEntry(o.shortFlag, std::string("--") + o.flag, o.valueName, o.help);
    return text + "\n"
                  "Exit status: 0 when the search counted 0 or more rows; 1 when the connection\n"
                  "failed, the count is -1 or the lines could not be written; 2 for bad usage,\n"
                  "before anything is sent to the server.\n";
}

std::vector<std::string> searchOptionNames() {
    std::vector<std::string> names;
    for (const TParserEntry& entry : parserTables().entries) {
        names.push_back(entry.flag);
        if (entry.shortFlag != 0) names.push_back(std::string("-") + entry.shortFlag);
    }
    return names;
}
