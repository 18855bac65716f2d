#include "search_option_table.h"

#include <getopt.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "db/remembered_server.h"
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
        if (platform::strToInt(value) < 0) return false;
    } catch (const platform::EConvertError&) {
        return false;
    }
    o.request.RowLimitText = value;
    return true;
}

// A date and time as the server makes one of a number (number_to_datetime): 6 digits
// are YYMMDD, 8 YYYYMMDD, 12 YYMMDDhhmmss, 14 YYYYMMDDhhmmss, counted without leading
// zeros; two-digit years 70-99 are the 1900s, 00-69 the 2000s. Nothing for a number that
// is no date and time, which the server compares as no time at all.
struct TServerTime {
    std::string form;  // "YYMMDD", ...
    std::string shown; // "2007-03-16" or "2007-03-16 10:30:00"
};

std::optional<TServerTime> serverTimeOfNumber(const std::string& number) {
    if (number.size() > 14) return std::nullopt;
    const long long nr = std::stoll(number);
    long long full = 0; // YYYYMMDDhhmmss
    std::string form;
    if (nr >= 10000101000000LL) {
        full = nr, form = "YYYYMMDDhhmmss";
    } else if (nr >= 101 && nr <= 691231) {
        full = (nr + 20000000) * 1000000, form = "YYMMDD";
    } else if (nr >= 700101 && nr <= 991231) {
        full = (nr + 19000000) * 1000000, form = "YYMMDD";
    } else if (nr >= 10000101 && nr <= 99991231) {
        full = nr * 1000000, form = "YYYYMMDD";
    } else if (nr >= 101000000 && nr <= 691231235959LL) {
        full = nr + 20000000000000LL, form = "YYMMDDhhmmss";
    } else if (nr >= 700101000000LL && nr <= 991231235959LL) {
        full = nr + 19000000000000LL, form = "YYMMDDhhmmss";
    } else {
        return std::nullopt;
    }
    const int second = full % 100, minute = full / 100 % 100, hour = full / 10000 % 100;
    const int day = full / 1000000 % 100, month = full / 100000000 % 100;
    const long long year = full / 10000000000LL;
    static constexpr int DaysOfMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > (month == 2 && !leap ? 28 : DaysOfMonth[month - 1]) || hour > 23 || minute > 59 ||
        second > 59)
        return std::nullopt;
    char shown[32];
    if (form.size() > 8)
        std::snprintf(shown, sizeof shown, "%04lld-%02d-%02d %02d:%02d:%02d", year, month, day,
                      hour, minute, second);
    else
        std::snprintf(shown, sizeof shown, "%04lld-%02d-%02d", year, month, day);
    return TServerTime{form, shown};
}

// The digits of a time filter, which the server reads as a number: only 14 (or 8) with
// no leading zero spell a time in full; other digits it reads otherwise, or as no time.
std::optional<std::string> timeDigitsWarning(const std::string& filter) {
    if (filter.size() < 2 || (filter[0] != '<' && filter[0] != '>')) return std::nullopt;
    const std::string digits = filter.substr(1);
    const std::size_t firstNonZero = digits.find_first_not_of('0');
    const std::string number =
        firstNonZero == std::string::npos ? "0" : digits.substr(firstNonZero);
    const std::optional<TServerTime> time = serverTimeOfNumber(number);
    const bool full = digits.size() == 14 || digits.size() == 8;
    if (time && full && number.size() == digits.size()) return std::nullopt;
    const std::string subject = number.size() == digits.size()
                                    ? std::to_string(digits.size()) + " digits"
                                    : "the number " + number;
    const std::string reading =
        time ? "as " + time->form + ", " + time->shown
             : std::string(full && number.size() == digits.size() ? "as no time at all (no such "
                                                                    "date or time)"
                                                                  : "as no time at all") +
                   ": it may match every row or none";
    return "--time '" + filter + "': the server reads " + subject + " " + reading +
           "; write 14 digits (YYYYMMDDhhmmss) or 8 (YYYYMMDD)";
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
