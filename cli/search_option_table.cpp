#include "search_option_table.h"

#include <getopt.h>

#include <climits>
#include <cstring>

#include "platform/integer_conversion.h"
#include "search/search_query.h"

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

} // namespace

const std::vector<TSearchOption>& searchOptionTable() {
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
        {"rows", 0, required_argument, "N|all", "row limit (default 1000); all lists every row",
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
