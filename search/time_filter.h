// The time filter's one set of rules: the forms a time box or --time may hold, parsed
// into a condition that the statement builder renders, and how the server reads a bound.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// How the condition holds the column time against its bound.
enum class TTimeComparison {
    later,    // time>DIGITS
    earlier,  // time<DIGITS
    contains, // the time's text holds the bound's
};

struct TTimeCondition {
    TTimeComparison comparison = TTimeComparison::contains;
    // Decimal digits for later and earlier, which the server compares as a number (they
    // are sent bare); any text for contains, which goes into a pattern escaped.
    std::string bound;

    bool operator==(const TTimeCondition&) const = default;
};

// ">DIGITS" and "<DIGITS" (one digit or more, nothing else), or "=TEXT" (any text, none
// at all too). Nothing for any other text, an empty one among them: the first byte
// decides, and no sign of the three starts a multi-byte character.
std::optional<TTimeCondition> parseTimeFilter(std::string_view text);

// The bound is one the statement may carry: digits, for a comparison.
bool timeConditionHolds(const TTimeCondition& condition);

// How the server reads a comparison's digits when they do not spell a time in full
// (14 digits, or 8, with no leading zero): "the server reads 4 digits as no time at all:
// it may match every row or none; write 14 digits (YYYYMMDDhhmmss) or 8 (YYYYMMDD)".
// Nothing for digits read as written, and for contains.
std::optional<std::string> timeBoundReading(const TTimeCondition& condition);
