// The time filter's one set of rules: the forms a time box or --time may hold, parsed
// into a condition that the statement builder renders, and how the server reads a bound.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// How the condition holds the column time against its bound.
enum class TTimeComparison {
    later,    // time>DIGITS
    earlier,  // time<DIGITS
    contains, // the time's text holds the bound's
    // Against a datetime literal, which the server compares with the column as it stands,
    // so that an index on time serves the condition: time >= 'YYYY-MM-DD hh:mm:ss'.
    from,
    before, // time < 'YYYY-MM-DD hh:mm:ss'
};

struct TTimeCondition {
    TTimeComparison comparison = TTimeComparison::contains;
    // Decimal digits for later and earlier, which the server compares as a number (they
    // are sent bare); any text for contains, which goes into a pattern escaped;
    // "YYYY-MM-DD hh:mm:ss" for from and before (timeBoundText).
    std::string bound;

    bool operator==(const TTimeCondition&) const = default;
};

// ">DIGITS" and "<DIGITS" (one digit or more, nothing else), or "=TEXT" (any text, none
// at all too). Nothing for any other text, an empty one among them: the first byte
// decides, and no sign of the three starts a multi-byte character.
std::optional<TTimeCondition> parseTimeFilter(std::string_view text);

// The bound is one the statement may carry: digits for later and earlier, a real date and
// time as timeBoundText writes it for from and before.
bool timeConditionHolds(const TTimeCondition& condition);

// How the server reads a comparison's digits when they do not spell a time in full
// (14 digits, or 8, with no leading zero): "the server reads 4 digits as no time at all:
// it may match every row or none; write 14 digits (YYYYMMDDhhmmss) or 8 (YYYYMMDD)".
// Nothing for digits read as written, and for the other comparisons.
struct TTimeBoundReading {
    std::string text;
    // The server reads the digits as no time at all, which every time is later than.
    bool noTime = false;
};
std::optional<TTimeBoundReading> timeBoundReading(const TTimeCondition& condition);

// A time on the wall clock, to the second, with no zone: the log's times are the logging
// program's wall-clock times, and a bound is one of them.
using TWallTime = std::chrono::sys_seconds;

// What a bound's text (--since, --until) gives.
struct TTimeBound {
    std::optional<TWallTime> time;
    // The text has one of the forms but names no date and time (2026-02-30, 24:00, a
    // year outside 1000 to 9999); time is then empty.
    bool noSuchTime = false;
};

// The forms of a bound: YYYYMMDD, YYYYMMDDhhmmss; YYYY-MM-DD, YYYY-MM-DD hh:mm and
// YYYY-MM-DD hh:mm:ss (a T for the blank too); today and yesterday (at 00:00:00), now;
// and -N followed by m, h, d or w (minutes, hours, days, weeks before now). now is the
// client's wall clock, which today, yesterday, now and -N count from.
TTimeBound parseTimeBound(std::string_view text, TWallTime now);

// "YYYY-MM-DD hh:mm:ss", as the server reads a datetime literal.
std::string timeBoundText(TWallTime time);
