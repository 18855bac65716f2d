#include "time_filter.h"

#include <algorithm>
#include <cstdio>

namespace {

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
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

} // namespace

std::optional<TTimeCondition> parseTimeFilter(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const std::string_view rest = text.substr(1);
    switch (text.front()) {
    case '>':
    case '<':
        if (!allDigits(rest)) return std::nullopt;
        return TTimeCondition{text.front() == '>' ? TTimeComparison::later
                                                  : TTimeComparison::earlier,
                              std::string(rest)};
    case '=':
        return TTimeCondition{TTimeComparison::contains, std::string(rest)};
    default:
        return std::nullopt;
    }
}

bool timeConditionHolds(const TTimeCondition& condition) {
    return condition.comparison == TTimeComparison::contains || allDigits(condition.bound);
}

std::optional<std::string> timeBoundReading(const TTimeCondition& condition) {
    if (condition.comparison == TTimeComparison::contains || !allDigits(condition.bound))
        return std::nullopt;
    const std::string& digits = condition.bound;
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
    return "the server reads " + subject + " " + reading +
           "; write 14 digits (YYYYMMDDhhmmss) or 8 (YYYYMMDD)";
}
