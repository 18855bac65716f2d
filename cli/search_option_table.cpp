#include "search_option_table.h"

#include <algorithm>
#include <climits>
#include <string>

#include "db/remembered_server.h"
#include "platform/integer_conversion.h"
#include "search/time_filter.h"

namespace {

std::optional<TOutputFormat> parseOutputFormat(std::string_view text) {
    if (text == "lines") return TOutputFormat::lines;
    if (text == "tsv") return TOutputFormat::tsv;
    if (text == "csv") return TOutputFormat::csv;
    if (text == "json") return TOutputFormat::json;
    if (text == "html") return TOutputFormat::html;
    return std::nullopt;
}

// The largest row limit the window's box takes: every row a count can report.
const std::string EveryRow = std::to_string(INT32_MAX);

bool takeRowLimit(TSearchOptions& o, std::string_view value) {
    if (value == "all") {
        o.request.RowLimitText = EveryRow;
        return true;
    }
    const std::string text(value);
    try {
        if (platform::strToInt(text) < 0) return false;
    } catch (const platform::EConvertError&) {
        return false;
    }
    o.request.RowLimitText = text;
    return true;
}

bool takeReport(TSearchOptions& o, std::string_view value) {
    if (value == "all") {
        o.allReports = true;
        return true;
    }
    for (TReportKind kind : {TReportKind::machines, TReportKind::sites, TReportKind::days,
                             TReportKind::hours, TReportKind::ips, TReportKind::macs})
        if (value == ReportKindName(kind)) {
            if (std::find(o.reports.begin(), o.reports.end(), kind) == o.reports.end())
                o.reports.push_back(kind);
            return true;
        }
    return false;
}

bool takeTimeFilter(TSearchOptions& o, std::string_view value) {
    // As an empty time box: no time condition, not a rejected one.
    if (value.empty()) {
        o.timeFilter.reset();
        return true;
    }
    std::optional<TTimeCondition> condition = parseTimeFilter(value);
    if (!condition) return false;
    if (const std::optional<TTimeBoundReading> reading = timeBoundReading(*condition)) {
        // A bound that is no time matches every row or none: no answer to give.
        if (reading->noTime) {
            o.refusal = "option --time '" + std::string(value) + "': " + reading->text;
            return false;
        }
        o.warnings.push_back("--time '" + std::string(value) + "': " + reading->text);
    }
    o.timeFilter = std::move(*condition);
    return true;
}

template <std::optional<TWallTime> TSearchOptions::*Bound>
bool takeTimeBound(TSearchOptions& o, std::string_view value) {
    const TTimeBound bound = parseTimeBound(value, o.now);
    if (bound.noSuchTime)
        o.refusal =
            std::string(Bound == &TSearchOptions::since ? "option --since" : "option --until") +
            ": no such date or time as '" + std::string(value) + "' (years 1000 to 9999)";
    if (!bound.time) return false;
    o.*Bound = bound.time;
    return true;
}

constexpr std::string_view TimeBoundForms =
    "YYYY-MM-DD, YYYY-MM-DD hh:mm[:ss] (or with T), YYYYMMDD, YYYYMMDDhhmmss, today, "
    "yesterday, now or -N with m, h, d or w";

template <std::string TSearchRequest::*Filter, bool Advanced = false>
bool takeFilter(TSearchOptions& o, std::string_view value) {
    o.request.*Filter = std::string(value);
    if (Advanced) o.request.Advanced = true;
    return true;
}

template <bool TSearchOptions::*Toggle> bool takeToggle(TSearchOptions& o, std::string_view) {
    o.*Toggle = true;
    return true;
}

} // namespace

const std::vector<TSearchOption>& searchOptionTable() {
    static const std::vector<TSearchOption> options = {
        {.flag = "--password",
         .shortFlag = 'p',
         .kind = TOptionKind::secret,
         .help = "ask for the password on the terminal",
         .take =
             [](TSearchOptions& o, std::string_view) {
                 o.passwordSource = TPasswordSource::prompt;
                 return true;
             },
         .passwordOrFiles = true},
        {.flag = "--password-stdin",
         .kind = TOptionKind::toggle,
         .help = "read the password from the first line of standard\ninput, after the prompt "
                 "'Enter password: ' on a\nterminal (default: the keyring, else the option\n"
                 "files)",
         .take =
             [](TSearchOptions& o, std::string_view) {
                 o.passwordSource = TPasswordSource::standardInput;
                 return true;
             },
         .passwordOrFiles = true},
        {.flag = "--defaults-file",
         .valueName = "FILE",
         .help = "read this option file alone",
         .take =
             [](TSearchOptions& o, std::string_view value) {
                 o.defaultsFile = std::string(value);
                 return true;
             },
         .passwordOrFiles = true},
        {.flag = "--no-defaults",
         .kind = TOptionKind::toggle,
         .help = "read no option file",
         .take = takeToggle<&TSearchOptions::noDefaults>,
         .passwordOrFiles = true},
        {.flag = "--defaults-extra-file",
         .kind = TOptionKind::file,
         .valueName = "FILE",
         .help = "read this option file too, after /etc/mysql/my.cnf\nand before ~/.my.cnf",
         .expected = "an option file",
         .take =
             [](TSearchOptions& o, std::string_view value) {
                 if (value.empty()) return false;
                 o.defaultsExtraFiles.emplace_back(value);
                 return true;
             },
         .passwordOrFiles = true},
        {.flag = "--print-defaults",
         .kind = TOptionKind::toggle,
         .help = "show the options that the option files give, one\na line, a password as "
                 "*****, and end",
         .take = takeToggle<&TSearchOptions::printDefaults>,
         .passwordOrFiles = true},
        {.flag = "--rows",
         .valueName = "N|all",
         .help = "row limit (default 1000); all lists every row; read\nas the window's box reads "
                 "it: decimal, or hex after\n$, x or 0x; an optional sign; leading blanks",
         .expected = "a whole number from 0, or all",
         .take = takeRowLimit},
        {.flag = "--time",
         .valueName = "FILTER",
         .help = ">DIGITS (later), <DIGITS (earlier) or =TEXT; the\ndigits as YYYYMMDDhhmmss or "
                 "YYYYMMDD",
         .expected = ">DIGITS, <DIGITS or =TEXT",
         .take = takeTimeFilter},
        {.flag = "--since",
         .valueName = "TIME",
         .help = "visits at TIME or later: YYYY-MM-DD, YYYY-MM-DD hh:mm,\n"
                 "YYYY-MM-DD hh:mm:ss (a T for the blank too),\n"
                 "YYYYMMDD, YYYYMMDDhhmmss, today, yesterday, now, or\n"
                 "-N and m, h, d or w (-30m, -2h, -7d, -2w); today and\n"
                 "the relative forms count from this machine's clock",
         .expected = TimeBoundForms,
         .take = takeTimeBound<&TSearchOptions::since>,
         .takesDashValue = true},
        {.flag = "--until",
         .valueName = "TIME",
         .help = "visits before TIME (not at it), in the forms of\n--since; with --since and "
                 "--time, all of them hold",
         .expected = TimeBoundForms,
         .take = takeTimeBound<&TSearchOptions::until>,
         .takesDashValue = true},
        {.flag = "--name",
         .valueName = "TEXT",
         .help = "part of the machine name; in this and the other\nfilters % stands for any "
                 "text, _ for any one\ncharacter, anything else (\\ too) for itself",
         .take = takeFilter<&TSearchRequest::NameFilter>},
        {.flag = "--url",
         .valueName = "TEXT",
         .help = "part of the web address",
         .take = takeFilter<&TSearchRequest::UrlFilter>},
        {.flag = "--ip",
         .valueName = "TEXT",
         .help = "part of the IP address (implies --advanced)",
         .take = takeFilter<&TSearchRequest::IpFilter, true>},
        {.flag = "--mac",
         .valueName = "TEXT",
         .help = "part of the MAC address (implies --advanced)",
         .take = takeFilter<&TSearchRequest::MacFilter, true>},
        {.flag = "--exact",
         .kind = TOptionKind::toggle,
         .help = "--name, --url, --ip and --mac match the whole value\n(192.168.1.20 is not "
                 "192.168.1.200)",
         .take =
             [](TSearchOptions& o, std::string_view) {
                 o.request.ExactFilters = true;
                 return true;
             }},
        {.flag = "--literal",
         .kind = TOptionKind::toggle,
         .help = "% and _ stand for themselves, not for any text and\nany one character",
         .take =
             [](TSearchOptions& o, std::string_view) {
                 o.request.LiteralPatterns = true;
                 return true;
             }},
        {.flag = "--advanced",
         .kind = TOptionKind::toggle,
         .help = "advanced mode: IP and MAC filters and lines",
         .take =
             [](TSearchOptions& o, std::string_view) {
                 o.request.Advanced = true;
                 return true;
             }},
        {.flag = "--format",
         .valueName = "FORMAT",
         .help = "lines (default), tsv, csv or json; html with --report.\n"
                 "In lines a value's controls show as signs (U+2400\n"
                 "plus the code for C0, U+2421 for DEL, U+2426 for C1,\n"
                 "U+2424 for U+2028, U+00B6 for U+2029), so that each\n"
                 "visit is one line.\n"
                 "In tsv, csv and json standard output holds one record\n"
                 "per listed row (time, name, url, and ip, mac with\n"
                 "--advanced) and the other lines go to standard error;\n"
                 "tsv is LOAD DATA INFILE's form (NULL as \\N; tab, line\n"
                 "end, carriage return and backslash escaped), csv\n"
                 "follows RFC 4180 with CRLF line ends, json writes one\n"
                 "object a line (NULL as null) and replaces bytes that\n"
                 "are not UTF-8 with U+FFFD",
         .expected = "one of lines, tsv, csv, json, html (with --report)",
         .take =
             [](TSearchOptions& o, std::string_view value) {
                 const auto format = parseOutputFormat(value);
                 if (format) o.format = *format;
                 return format.has_value();
             }},
        {.flag = "--spreadsheet",
         .kind = TOptionKind::toggle,
         .help = "with --format csv: the UTF-8 byte-order mark first,\nand a ' before a value that "
                 "starts with =, +, -,\n@, a tab or a carriage return, so that a\nspreadsheet "
                 "reads the text and runs no formula",
         .take = takeToggle<&TSearchOptions::spreadsheet>},
        {.flag = "--report",
         .valueName = "KIND",
         .help = "count the visits per group on the server instead of\n"
                 "listing them: machines, sites (web host), days, hours,\n"
                 "ips, macs (these two with --advanced), or all; may be\n"
                 "given again for more reports. The filters apply; --rows\n"
                 "keeps the first groups (machines, sites, ips and macs\n"
                 "by visits, days and hours in time order). In lines a\n"
                 "table with bars; tsv, csv and json write the fields\n"
                 "report, group, visits; html one page with charts",
         .expected = "one of machines, sites, days, hours, ips, macs, all",
         .take = takeReport,
         .repeats = true},
        {.flag = "--skip-column-names",
         .shortFlag = 'N',
         .kind = TOptionKind::toggle,
         .help = "no header line in tsv and csv",
         .take = takeToggle<&TSearchOptions::skipColumnNames>},
        {.flag = "--quiet",
         .shortFlag = 'q',
         .kind = TOptionKind::toggle,
         .help = "in tsv, csv and json, no connect and count lines on\nstandard error; why a "
                 "search failed stays (bad usage\nin the lines format, whose output they are)",
         .take = takeToggle<&TSearchOptions::quiet>},
        {.flag = "--verbose",
         .kind = TOptionKind::toggle,
         .help = "say on standard error which client library was loaded\n"
                 "(or the loader's reason why none was) and all that\n"
                 "the session met, as it met it: who listens on the\n"
                 "local socket, each error of the library; why a search\n"
                 "failed is said without it too",
         .take = takeToggle<&TSearchOptions::verbose>},
        {.flag = "--library",
         .kind = TOptionKind::file,
         .valueName = "FILE",
         .help = "client library file to load instead of the default",
         .take =
             [](TSearchOptions& o, std::string_view value) {
                 o.libraryFile = std::string(value);
                 return true;
             },
         .bareNameSearched = true},
        {.flag = "--forget-server",
         .valueName = "HOST[:PORT]",
         .help = "forget the server's certificate remembered under\ntls=preferred (the port 3306 "
                 "unless given), so that\nthe next search remembers the one it shows, and end",
         .expected = "HOST or HOST:PORT ([IPv6]:PORT)",
         .take =
             [](TSearchOptions& o, std::string_view value) {
                 o.forgetServer = parseRememberedServer(value);
                 return o.forgetServer.has_value();
             }},
        {.flag = "--help",
         .shortFlag = '?',
         .kind = TOptionKind::toggle,
         .help = "show this text",
         .take = takeToggle<&TSearchOptions::showHelp>},
        {.flag = "--version",
         .shortFlag = 'V',
         .kind = TOptionKind::toggle,
         .help = "show the version",
         .take = takeToggle<&TSearchOptions::showVersion>},
    };
    return options;
}
