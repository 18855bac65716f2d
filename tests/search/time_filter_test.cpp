// The forms of a range's bounds (--since, --until) on a wall clock of the test's own, and
// which digits of --time the server reads as no time at all.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "search/time_filter.h"

namespace {

using namespace std::chrono;

TWallTime at(int y, unsigned m, unsigned d, int hh, int mm, int ss) {
    return sys_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm} + seconds{ss};
}

const TWallTime Now = at(2026, 12, 31, 20, 34, 5);

struct BoundCase {
    const char* text;
    std::string bound = {}; // as the statement writes it; empty: none
    bool noSuchTime = false;
    TWallTime now = Now;
};

} // namespace

TEST(TimeBound, EachFormEachBadFormAndEachImpossibleTime) {
    const std::vector<BoundCase> cases = {
        {"20261224", "2026-12-24 00:00:00"},
        {"20261224083015", "2026-12-24 08:30:15"},
        {"2026-12-24", "2026-12-24 00:00:00"},
        {"2026-12-24 08:30", "2026-12-24 08:30:00"},
        {"2026-12-24T08:30", "2026-12-24 08:30:00"},
        {"2026-12-24 08:30:15", "2026-12-24 08:30:15"},
        {"2026-12-24T23:59:59", "2026-12-24 23:59:59"},
        {"2024-02-29", "2024-02-29 00:00:00"},
        {"today", "2026-12-31 00:00:00"},
        {"yesterday", "2026-12-30 00:00:00"},
        {"now", "2026-12-31 20:34:05"},
        {"-30m", "2026-12-31 20:04:05"},
        {"-2h", "2026-12-31 18:34:05"},
        {"-7d", "2026-12-24 20:34:05"},
        {"-2w", "2026-12-17 20:34:05"},
        {"-0d", "2026-12-31 20:34:05"},
        {"-1440m", "2026-12-30 20:34:05"},
        // Across a month's end, a leap day and a year's.
        {"-1d", "2028-02-29 00:10:00", false, at(2028, 3, 1, 0, 10, 0)},
        {"yesterday", "2025-12-31 00:00:00", false, at(2026, 1, 1, 0, 0, 0)},
        {"-1h", "2025-12-31 23:30:00", false, at(2026, 1, 1, 0, 30, 0)},

        // Not one of the forms.
        {""},
        {" 2026-12-24"},
        {"2026-12-24 "},
        {"2026-1-24"},
        {"2026/12/24"},
        {"24.12.2026"},
        {"2026-12-24 8:30"},
        {"2026-12-24 08:30:1"},
        {"2026-12-24t08:30"},
        {"2026-12-24  08:30"},
        {"2026122"},
        {"202612240830"},
        {"+20261224"},
        {"Today"},
        {"tomorrow"},
        {"-2"},
        {"-m"},
        {"-2x"},
        {"-2H"},
        {"-2.5h"},
        {"- 2h"},
        {"+2h"},
        {"2h"},
        {"--2h"},

        // The forms, naming no date and time that the server holds.
        {"2026-02-30", "", true},
        {"20260230", "", true},
        {"2027-02-29", "", true},
        {"2026-13-01", "", true},
        {"2026-00-10", "", true},
        {"2026-12-00", "", true},
        {"2026-12-24 24:00", "", true},
        {"2026-12-24 23:60", "", true},
        {"2026-12-24 23:59:60", "", true},
        {"20261224250000", "", true},
        {"0999-12-31", "", true},
        {"-9999999999d", "", true},
        {"-600000w", "", true},
    };
    for (const BoundCase& c : cases) {
        const TTimeBound bound = parseTimeBound(c.text, c.now);
        EXPECT_EQ(bound.time ? timeBoundText(*bound.time) : "", c.bound) << "'" << c.text << "'";
        EXPECT_EQ(bound.noSuchTime, c.noSuchTime) << "'" << c.text << "'";
    }
}

// The digits of >DIGITS and <DIGITS that the server reads as no time: a comparison with
// them matches every row or none.
TEST(TimeBound, DigitsThatTheServerReadsAsNoTime) {
    struct ReadingCase {
        const char* filter;
        bool warned, noTime;
    };
    const ReadingCase cases[] = {
        {">20070315232400", false, false},
        {">20070315", false, false},
        {">200703", true, false},
        {">000020070316", true, false},
        {">991231235959", true, false},
        {">2009", true, true},
        {">1", true, true},
        {">1234567", true, true},
        {">202612300800", true, true},
        {">20070230", true, true},
        {">20070315250000", true, true},
        {">123456789012345678901", true, true},
    };
    for (const ReadingCase& c : cases) {
        const std::optional<TTimeBoundReading> reading =
            timeBoundReading(*parseTimeFilter(c.filter));
        EXPECT_EQ(reading.has_value(), c.warned) << c.filter;
        if (reading) {
            EXPECT_EQ(reading->noTime, c.noTime) << c.filter;
        }
    }
}
