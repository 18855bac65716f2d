#include "search_options.h"

#include "cli/search_option_table.h"
#include "db/connection_setup.h"
#include "platform/readable_file.h"
#include "platform/wall_clock.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

namespace {

// getopt_long's value for an option: its letter, or a number past every letter.
constexpr int FirstLongOnly = 256;

// One row of either table, as the parser meets it.
struct TParserEntry {
    std::string_view flag = {}; // "--name"
    char shortFlag = 0;
    TOptionKind kind = TOptionKind::value;
    std::string_view expected = {};
    // One of the two pointers is set and tells which table the row came from; that table keeps
    // owning the row.
    const TSearchOption* search = nullptr;
    const TConnectionSetting* connection = nullptr;
};

// The names in longOptions point into the flag strings of entries, so entries must be complete
// before longOptions is filled and must not change afterwards.
struct TParserTables {
    std::vector<TParserEntry> entries; // by value - FirstLongOnly, or found by letter
    std::vector<option> longOptions;
    std::string shortOptions;
};

// getopt_long's way to take an option of that kind. The password's option takes an
// optional value only to tell "--password=secret" from "--password secret", and refuse
// both.
int argumentOfKind(TOptionKind kind) {
    switch (kind) {
    case TOptionKind::toggle:
        return no_argument;
    case TOptionKind::secret:
        return optional_argument;
    case TOptionKind::value:
    case TOptionKind::file:
        break;
    }
    return required_argument;
}

const TParserTables& parserTables() {
    static const TParserTables tables = [] {
        TParserTables t;
        for (const TConnectionSetting& setting : connectionSettingsTable())
            if (!setting.flag.empty())
                t.entries.push_back({.flag = setting.flag,
                                     .shortFlag = setting.shortFlag,
                                     .kind = setting.kind,
                                     .expected = setting.expected,
                                     .connection = &setting});
        for (const TSearchOption& search : searchOptionTable())
            t.entries.push_back({.flag = search.flag,
                                 .shortFlag = search.shortFlag,
                                 .kind = search.kind,
                                 .expected = search.expected,
                                 .search = &search});
        // "+": the first argument that is no option ends the options, so that what follows
        // -p is known to follow it. ":": a missing value is told apart from an unknown option.
        t.shortOptions = "+:";
        for (std::size_t i = 0; i < t.entries.size(); ++i) {
            const TParserEntry& e = t.entries[i];
            const int argument = argumentOfKind(e.kind);
            // '?' is getopt's own answer for an error: -? is told apart by optopt.
            const bool letter = e.shortFlag != 0 && e.shortFlag != '?';
            const int value = letter ? e.shortFlag : FirstLongOnly + static_cast<int>(i);
            // The flags are literals of the tables, so the name after "--" ends with a NUL.
            t.longOptions.push_back({e.flag.data() + 2, argument, nullptr, value});
            if (letter)
                t.shortOptions +=
                    std::string(1, e.shortFlag) + (argument == required_argument   ? ":"
                                                   : argument == optional_argument ? "::"
                                                                                   : "");
        }
        t.longOptions.push_back({nullptr, 0, nullptr, 0});
        return t;
    }();
    return tables;
}

// Numbers from 256 up index entries directly, while a letter is searched for. A row with the
// letter '?' is passed over there, as it was given a number instead. Null means that no row fits.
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
    // Cut at the equals sign, so --rows=5 gives --rows; a short option is named by its letter
    // alone, even inside a group such as -qV.
    if (std::strncmp(arg, "--", 2) == 0) return std::string(arg, std::strcspn(arg, "="));
    return std::string("-") + static_cast<char>(value);
}

// The message for a value that does not hold; a password is never repeated.
std::string refusedValue(const std::string& name, const std::string& expected,
                         const std::string& value) {
    return "option " + name + " takes " + expected + ", not '" + value + "'";
}

// The long options that the name as written ("--t", without any value) abbreviates; more
// than one makes it ambiguous, as getopt_long found it.
std::vector<std::string> abbreviated(const char* arg) {
    const std::string written(arg, std::strcspn(arg, "="));
    std::vector<std::string> names;
    for (const TParserEntry& entry : parserTables().entries)
        if (entry.flag.starts_with(written)) names.emplace_back(entry.flag);
    std::sort(names.begin(), names.end());
    return names;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

constexpr const char* PasswordRefused =
    "a password on the command line is refused, as every user can read it in the process "
    "list; use -p alone to be asked for it, --password-stdin, the keyring or an option file";

} // namespace

namespace {

// What getopt_long answered for the option in argv[at], applied to options; the bad
// usage, or empty. given holds the options with a value met so far.
std::string takeOption(int c, char** argv, std::size_t at, TSearchOptions& options,
                       std::vector<const TParserEntry*>& given) {
    const char* arg = argv[at];
    if (c == '?' && optopt == '?') {
        options.showHelp = true;
        return "";
    }
    if (c == '?') {
        if (optopt != 0 && std::strncmp(arg, "--", 2) == 0)
            return "option " + writtenName(arg, optopt) + " takes no value";
        if (std::strncmp(arg, "--", 2) == 0)
            if (const std::vector<std::string> names = abbreviated(arg); names.size() > 1)
                return "ambiguous option " + writtenName(arg, 0) + ": " + joined(names);
        // An unknown option, named without any value it may carry.
        return "unknown option " + (optopt != 0 ? std::string("-") + static_cast<char>(optopt)
                                                : std::string(arg, std::strcspn(arg, "=")));
    }
    if (c == ':') return "option " + writtenName(arg, optopt) + " needs a value";
    const TParserEntry* entry = entryOfValue(c);
    if (entry == nullptr) return "unknown option " + writtenName(arg, c);
    const std::string name = writtenName(arg, c);
    if (entry->kind == TOptionKind::secret && optarg != nullptr) return PasswordRefused;
    if (entry->kind == TOptionKind::secret || entry->kind == TOptionKind::toggle) {
        // Given alone, a toggle of the connection settings reads as an option file's bare key.
        if (entry->connection == nullptr)
            entry->search->take(options, {});
        else if (TSettingAssignment assignment = entry->connection->parse(""))
            options.connectionFlags.push_back(std::move(assignment));
        return "";
    }
    // A second value would replace the first without a word: --time '>A' --time '<B' is
    // no range, and a script that adds its own --name would not search what it says.
    const bool repeats = entry->search != nullptr && entry->search->repeats;
    if (!repeats && std::find(given.begin(), given.end(), entry) != given.end())
        return "option " + std::string(entry->flag) + " is given twice; it takes one value" +
               (entry->flag == "--time" ? " (for a range, give --since and --until)" : "");
    given.push_back(entry);
    const bool separateValue = optarg != nullptr && optarg == argv[at + 1];
    const bool dashValue = separateValue && optarg[0] == '-' &&
                           std::isdigit(static_cast<unsigned char>(optarg[1])) &&
                           entry->search != nullptr && entry->search->takesDashValue;
    // "-1" for a number is a value that does not hold, not an option.
    if (separateValue && !dashValue && optarg[0] == '-' &&
        std::isdigit(static_cast<unsigned char>(optarg[1])) && !entry->expected.empty())
        return refusedValue(name, std::string(entry->expected), optarg);
    if (separateValue && !dashValue && optarg[0] == '-' && optarg[1] != '\0')
        return "option " + name + " needs a value, and '" + std::string(optarg) +
               "' is an option (write " + std::string(entry->flag) + "=" + optarg +
               " for a value that starts with -)";
    const std::string value = optarg != nullptr ? optarg : "";
    // A bare name of a file that the loader searches for is not one here.
    const bool bareNameSearched = entry->search != nullptr && entry->search->bareNameSearched;
    if (entry->kind == TOptionKind::file && !value.empty() &&
        (!bareNameSearched || value.find('/') != std::string::npos))
        if (const std::optional<std::string> why = platform::unreadableFileReason(value))
            return "option " + name + ": cannot read '" + value + "': " + *why;
    if (entry->connection != nullptr) {
        TSettingAssignment assignment = entry->connection->parse(value);
        if (!assignment) return refusedValue(name, std::string(entry->expected), value);
        options.connectionFlags.push_back(std::move(assignment));
    } else if (!entry->search->take(options, value)) {
        return options.refusal.empty() ? refusedValue(name, std::string(entry->expected), value)
                                       : options.refusal;
    }
    return "";
}

} // namespace

TParsedOptions parseSearchOptions(const std::vector<std::string>& args) {
    return parseSearchOptions(args, platform::wallClockNow());
}

TParsedOptions parseSearchOptions(const std::vector<std::string>& args, TWallTime now) {
    TParsedOptions parsed;
    parsed.options.request.RowLimitText = "1000";
    parsed.options.now = now;
    std::vector<const TParserEntry*> given;
    std::vector<std::string> copies{"navlook-search"};
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& copy : copies)
        argv.push_back(copy.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(copies.size());

    const TParserTables& tables = parserTables();
    opterr = 0;
    optind = 0; // 0: getopt_long starts afresh, also after an earlier parse
    while (parsed.error.empty()) {
        // The argument that holds the option: getopt_long moves optind past its value.
        const std::size_t at = static_cast<std::size_t>(optind == 0 ? 1 : optind);
        const int c = getopt_long(argc, argv.data(), tables.shortOptions.c_str(),
                                  tables.longOptions.data(), nullptr);
        if (c == -1) break;
        parsed.error = takeOption(c, argv.data(), at, parsed.options, given);
    }
    if (parsed.error.empty() && optind < argc) {
        const std::string before = argv[static_cast<std::size_t>(optind - 1)];
        // What follows -p or --password may well be the password itself.
        parsed.error = optind > 1 && (before == "-p" || before == "--password")
                           ? std::string(PasswordRefused)
                           : "unexpected argument " + std::to_string(optind) +
                                 ", which is no option (it is not repeated: it may be a "
                                 "password); every value follows its option";
    }
    TSearchOptions& o = parsed.options;
    if (parsed.error.empty() && o.noDefaults && o.defaultsFile)
        parsed.error = "--no-defaults reads no option file, and --defaults-file one: give one "
                       "of them";
    // The mariadb client passes over the extra file in both cases, without a word.
    if (parsed.error.empty() && !o.defaultsExtraFiles.empty() && (o.noDefaults || o.defaultsFile))
        parsed.error = std::string("--defaults-extra-file adds a file to the option files, and ") +
                       (o.noDefaults ? "--no-defaults reads none" : "--defaults-file one alone") +
                       ": give one of them";
    // Of the output's shape: nothing to judge where no search writes any.
    const bool searches = !o.showHelp && !o.showVersion && !o.printDefaults && !o.forgetServer;
    if (parsed.error.empty() && searches && o.spreadsheet && o.format != TOutputFormat::csv)
        parsed.error = "--spreadsheet is a form of --format csv, which it needs";
    if (parsed.error.empty() && searches && o.quiet && o.format == TOutputFormat::lines)
        parsed.error = "-q (--quiet) drops the connect and count lines of --format tsv, csv and "
                       "json; in the lines format they are the output itself";
    if (parsed.error.empty() && o.since && o.until && *o.since >= *o.until)
        parsed.error = "--since " + timeBoundText(*o.since) + " is not before --until " +
                       timeBoundText(*o.until) + ": no time is both";
    // --time and the bounds all hold: each is one more condition.
    if (o.timeFilter) o.request.TimeConditions.push_back(*o.timeFilter);
    if (o.since)
        o.request.TimeConditions.push_back({TTimeComparison::from, timeBoundText(*o.since)});
    if (o.until)
        o.request.TimeConditions.push_back({TTimeComparison::before, timeBoundText(*o.until)});
    if (parsed.error.empty()) parsed.error = settleReports(o);
    return parsed;
}

std::vector<std::string> optionFilesToRead(const TSearchOptions& options) {
    if (options.noDefaults) return {};
    if (options.defaultsFile) return {*options.defaultsFile};
    return platform::defaultOptionFiles(
        options.defaultsExtraFiles.empty() ? std::string() : options.defaultsExtraFiles.front());
}

std::vector<std::string> printedDefaults(const platform::OptionFileKeys& optionFiles) {
    std::vector<std::string> lines;
    for (const platform::OptionFileEntry& entry : optionFiles.entries) {
        // As the client spells it: in lower case, "_" as "-", and past its prefixes
        // (maximum-password= is taken for a password too).
        std::string name = entry.key;
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        std::replace(name.begin(), name.end(), '_', '-');
        for (bool cut = true; cut;) {
            cut = false;
            for (std::string_view prefix :
                 {"loose-", "maximum-", "skip-", "disable-", "enable-", "autoset-"})
                if (name.starts_with(prefix)) {
                    name.erase(0, prefix.size());
                    cut = true;
                }
        }
        // The client takes any abbreviation of an option for it, "passw=" too: shown as
        // the password it may be. A bare password asks, and holds none.
        const bool password = name.size() >= 2 && std::string_view("password").starts_with(name);
        std::string line = "--" + entry.key;
        if (entry.value) line += "=" + (password ? std::string("*****") : *entry.value);
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string settleReports(TSearchOptions& options) {
    const bool advanced = options.request.Advanced;
    if (options.allReports)
        for (TReportKind kind : {TReportKind::machines, TReportKind::sites, TReportKind::days,
                                 TReportKind::hours, TReportKind::ips, TReportKind::macs})
            if (advanced || (kind != TReportKind::ips && kind != TReportKind::macs))
                if (std::find(options.reports.begin(), options.reports.end(), kind) ==
                    options.reports.end())
                    options.reports.push_back(kind);
    for (TReportKind kind : options.reports)
        if (!advanced && (kind == TReportKind::ips || kind == TReportKind::macs))
            return "--report " + std::string(ReportKindName(kind)) +
                   " counts the addresses of the advanced mode: add --advanced (or --ip, --mac)";
    if (options.format == TOutputFormat::html && options.reports.empty())
        return "--format html writes reports: give --report KIND";
    if (!options.reports.empty() && options.forgetServer)
        return "--forget-server makes no report: give it alone";
    return "";
}

// True while neither -p nor --password-stdin has chosen where the password comes from.
bool needsKeyringPassword(const TSearchOptions& options) {
    return options.passwordSource == TPasswordSource::settings;
}

void applyConnectionDefaults(TSearchOptions& options, const platform::ConnectionSettings& settings,
                             const platform::OptionFileKeys& optionFiles,
                             std::vector<std::string>& problems) {
    TConnectionChoice choice;
    applyOptionFileKeys(optionFiles, choice, problems);
    settleConnectionChoice(choice);
    options.optionFilePassword = choice.password;
    choice.password.reset();
    applySettingsFile(settings, choice, problems);
    settleConnectionChoice(choice);
    applyEnvironment(choice, problems);
    settleConnectionChoice(choice);
    for (const TSettingAssignment& assignment : options.connectionFlags)
        assignment(choice);
    settleConnectionChoice(choice);
    options.request.Host =
        choice.host.value_or(std::string(connectionSettingOfFlag("--host")->defaultText));
    options.request.User =
        choice.user.value_or(std::string(connectionSettingOfFlag("--user")->defaultText));
    if (needsKeyringPassword(options) && choice.password) {
        options.request.Password = *choice.password;
        platform::wipeText(*choice.password);
    }
    options.connection = choice.options;
    // The library would reach another host over TCP whatever was asked.
    if (options.connection.protocol == TProtocol::socket &&
        !reachesServerOverLocalSocket(options.request.Host)) {
        options.connection.unusable = "protocol socket reaches the server through the local "
                                      "socket, which only the host localhost does, not '" +
                                      options.request.Host + "'; no search connects with it";
        problems.push_back(options.connection.unusable);
    }
}

TPasswordLine readPasswordLine(std::istream& in) {
    TPasswordLine result;
    platform::SecretText line;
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
                       connectionHelpText();
    for (bool passwordOrFiles : {true, false}) {
        text += passwordOrFiles ? "\nPassword and option files (~/.my.cnf, /etc/mysql/my.cnf, "
                                  "...):\n"
                                : "\nSearch and output:\n";
        for (const TSearchOption& o : searchOptionTable())
            if (o.passwordOrFiles == passwordOrFiles)
                text += helpEntry(o.shortFlag, o.flag, o.valueName, o.help);
    }
    return text + "\n"
                  "Exit status: 0 when the search counted 0 or more rows (or every report was\n"
                  "made); 1 when the connection failed, the count is -1, a report failed or the\n"
                  "output could not be written; 2 for bad usage, before anything is sent to\n"
                  "the server.\n";
}

std::vector<std::string> searchOptionNames() {
    std::vector<std::string> names;
    for (const TParserEntry& entry : parserTables().entries) {
        names.emplace_back(entry.flag);
        if (entry.shortFlag != 0) names.push_back(std::string("-") + entry.shortFlag);
    }
    return names;
}
