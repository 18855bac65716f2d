#include "time_filter.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isDate(int year, int month, int day) {
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 &&
           std::chrono::year_month_day{std::chrono::year{year},
                                       std::chrono::month{static_cast<unsigned>(month)},
                                       std::chrono::day{static_cast<unsigned>(day)}}
               .ok();
}

bool isTimeOfDay(int hour, int minute, int second) {
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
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
    if (year > 9999 || !isDate(static_cast<int>(year), month, day) ||
        !isTimeOfDay(hour, minute, second))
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
    switch (condition.comparison) {
    case TTimeComparison::contains:
        return true;
    case TTimeComparison::later:
    case TTimeComparison::earlier:
        return allDigits(condition.bound);
    case TTimeComparison::from:
    case TTimeComparison::before:
        break;
    }
    // Only what timeBoundText writes goes between the quotes, unescaped.
    const TTimeBound bound = parseTimeBound(condition.bound, TWallTime{});
    return condition.bound.size() == 19 && bound.time &&
           timeBoundText(*bound.time) == condition.bound;
}

namespace {

// The number that the digits of text from at, count of them, spell; -1 when they are not
// all digits.
int digitsAt(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return -1;
    const std::string_view part = text.substr(at, count);
    if (!allDigits(part)) return -1;
    int value = 0;
    std::from_chars(part.data(), part.data() + part.size(), value);
    return value;
}

// The server's DATETIME holds the years 1000 to 9999.
constexpr int FirstYear = 1000, LastYear = 9999;

TTimeBound boundOf(int year, int month, int day, int hour, int minute, int second) {
    if (year < FirstYear || year > LastYear || !isDate(year, month, day) ||
        !isTimeOfDay(hour, minute, second))
        return TTimeBound{std::nullopt, true};
    using namespace std::chrono;
    const sys_days date =
        year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                       std::chrono::day{static_cast<unsigned>(day)}};
    return TTimeBound{date + hours{hour} + minutes{minute} + seconds{second}};
}

TTimeBound boundOf(TWallTime time) {
    using namespace std::chrono;
    const year_month_day date{floor<days>(time)};
    if (static_cast<int>(date.year()) < FirstYear || static_cast<int>(date.year()) > LastYear)
        return TTimeBound{std::nullopt, true};
    return TTimeBound{time};
}

// -N and its unit: that long before now, on the wall clock.
TTimeBound relativeBound(std::string_view text, TWallTime now) {
    const std::string_view count = text.substr(1, text.size() - 2);
    if (count.empty() || !allDigits(count)) return {};
    // Ten digits of minutes already reach before the year 1000; a longer count is refused
    // before it could overflow.
    if (count.size() > 9) return TTimeBound{std::nullopt, true};
    long long n = 0;
    std::from_chars(count.data(), count.data() + count.size(), n);
    using namespace std::chrono;
    switch (text.back()) {
    case 'm':
        return boundOf(now - minutes{n});
    case 'h':
        return boundOf(now - hours{n});
    case 'd':
        return boundOf(now - days{n});
    case 'w':
        return boundOf(now - weeks{n});
    default:
        return {};
    }
}

} // namespace

TTimeBound parseTimeBound(std::string_view text, TWallTime now) {
    using namespace std::chrono;
    const sys_days today = floor<days>(now);
    if (text == "now") return boundOf(now);
    if (text == "today") return boundOf(TWallTime{today});
    if (text == "yesterday") return boundOf(TWallTime{today - days{1}});
    if (text.size() >= 3 && text.front() == '-') return relativeBound(text, now);
    if (allDigits(text) && (text.size() == 8 || text.size() == 14)) {
        const bool withTime = text.size() == 14;
        return boundOf(digitsAt(text, 0, 4), digitsAt(text, 4, 2), digitsAt(text, 6, 2),
                       withTime ? digitsAt(text, 8, 2) : 0, withTime ? digitsAt(text, 10, 2) : 0,
                       withTime ? digitsAt(text, 12, 2) : 0);
    }
    // YYYY-MM-DD, then " hh:mm" or "Thh:mm", then ":ss".
    if (text.size() != 10 && text.size() != 16 && text.size() != 19) return {};
    const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
    if (year < 0 || month < 0 || day < 0 || text[4] != '-' || text[7] != '-') return {};
    if (text.size() == 10) return boundOf(year, month, day, 0, 0, 0);
    const int hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2);
    const int second = text.size() == 19 ? digitsAt(text, 17, 2) : 0;
    if ((text[10] != ' ' && text[10] != 'T') || hour < 0 || text[13] != ':' || minute < 0 ||
        second < 0 || (text.size() == 19 && text[16] != ':'))
        return {};
    return boundOf(year, month, day, hour, minute, second);
}

std::string timeBoundText(TWallTime time) {
    using namespace std::chrono;
    const sys_days date = floor<days>(time);
    const year_month_day ymd{date};
    const hh_mm_ss clock{time - date};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

std::optional<TTimeBoundReading> timeBoundReading(const TTimeCondition& condition) {
    if ((condition.comparison != TTimeComparison::later &&
         condition.comparison != TTimeComparison::earlier) ||
        !allDigits(condition.bound))
        return std::nullopt;
    const std::string& digits = condition.bound;
    const std::size_t firstNonZero = digits.find_first_not_of('0');
    const std::string number =
        firstNonZero == std::string::npos ? "0" : digits.substr(firstNonZero);
    const std::optional<TServerTime> time = serverTimeOfNumber(number);
    const bool full = digits.size() == 14 || digits.size() == 8;
    if (time && full && number.size() == digits.size()) return std::nullopt;
    const std::string subject =
        number.size() == digits.size()
            ? std::to_string(digits.size()) + (digits.size() == 1 ? " digit" : " digits")
            : "the number " + number;
    const std::string reading =
        time ? "as " + time->form + ", " + time->shown
             : std::string(full && number.size() == digits.size() ? "as no time at all (no such "
                                                                    "date or time)"
                                                                  : "as no time at all") +
                   ": it may match every row or none";
    return TTimeBoundReading{"the server reads " + subject + " " + reading +
                                 "; write 14 digits (YYYYMMDDhhmmss) or 8 (YYYYMMDD)",
                             !time.has_value()};
}
