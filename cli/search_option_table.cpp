#include "search_option_table.h"

#include <getopt.h>

#include <climits>
#include <cstring>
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
        if (strToInt(value) < 0) return false;
    } catch (const EConvertError&) {
        return false;
    }
    o.request.RowLimitText = value;
    return true;
}

bool assignTimeFilter(TSearchOptions& o, const char* value) {
    // As an empty time box: no time condition, not a rejected one.
    if (*value == '\0') {
        o.timeFilter.reset();
        return true;
    }
    std::optional<TTimeCondition> condition = parseTimeFilter(value);
    if (!condition) return false;
    if (const std::optional<std::string> reading = timeBoundReading(*condition))
        o.warnings.push_back("--time '" + std::string(value) + "': " + *reading);
    o.timeFilter = std::move(*condition);
    return true;
}

} // namespace

const std::vector<TSearchOption>& searchOptionTable() {
    static const std::vector<TSearchOption> options = {
        {"password", 'p', optional_argument, "", "ask for the password on the terminal",
         [](TSearchOptions& o, const char* value) {
             if (value != nullptr) return false; // refused by the parser before this
             o.passwordSource = TPasswordSource::prompt;
             return true;
         },
         "", false, true},
        {"password-stdin", 0, no_argument, "",
         "read the password from the first line of standard\ninput, after the prompt 'Password: ' "
         "on a terminal\n(default: the keyring, else the option files)",
         [](TSearchOptions& o, const char*) {
             o.passwordSource = TPasswordSource::standardInput;
             return true;
         },
         "", false, true},
        {"defaults-file", 0, required_argument, "FILE", "read this option file alone",
         [](TSearchOptions& o, const char* value) {
             o.defaultsFile = value;
             return true;
         },
         "", false, true},
        {"no-defaults", 0, no_argument, "", "read no option file",
         [](TSearchOptions& o, const char*) {
             o.noDefaults = true;
             return true;
         },
         "", false, true},
        {"rows", 0, required_argument, "N|all",
         "row limit (default 1000); all lists every row; read\nas the window's box reads it: "
         "decimal, or hex after\n$, x or 0x; an optional sign; leading blanks",
         assignRowLimit, "a whole number from 0, or all"},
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
         "", true},
        {"forget-server", 0, required_argument, "HOST[:PORT]",
         "forget the server's certificate remembered under\ntls=preferred (the port 3306 unless "
         "given), so that\nthe next search remembers the one it shows, and end",
         [](TSearchOptions& o, const char* value) {
             o.forgetServer = parseRememberedServer(value);
             return o.forgetServer.has_value();
         },
         "HOST or HOST:PORT ([IPv6]:PORT)"},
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
