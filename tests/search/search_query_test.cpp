// The statement that a request turns into, by exact text, without a server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/mysqlclass.h"
#include "search/search_query.h"
#include "search/search_run.h"
#include "tests/support/sql_text.h"

namespace {

// Pins down the SQL text that BuildSearchQuery makes from a request, together with its flag for a
// rejected time filter. A small builder fills a request from positional arguments, and a table
// pairs such requests with the expected statement. One test walks that table with an escaping
// function in place of a connection. A second swaps in a marking function to show which values get
// escaped and in what order. The last passes a session that is not connected, where the pattern
// values come out empty but the time filter is still judged.
TSearchRequest request(std::string time, std::string name = "", std::string url = "",
                       bool advanced = false, std::string ip = "", std::string mac = "") {
    TSearchRequest r;
    r.TimeFilter = std::move(time);
    r.NameFilter = std::move(name);
    r.UrlFilter = std::move(url);
    r.Advanced = advanced;
    r.IpFilter = std::move(ip);
    r.MacFilter = std::move(mac);
    return r;
}

struct StatementCase {
    const char* label;
    TSearchRequest request;
    // Compared character for character, so the spacing, the order of the conditions and the
    // closing semicolon all count.
    std::string statement;
    // True when the time filter has text but no usable form; the statement then lacks a time
    // condition and keeps the others. An empty filter is not a rejection.
    bool timeRejected;
};

const std::vector<StatementCase>& statementCases() {
    using namespace std::string_literals;
    static const std::vector<StatementCase> cases = {
        {"all empty", request(""), "select * from ielog;", false},
        {"time greater alone", request(">20070315232400"),
         "select * from ielog where time>20070315232400;", false},
        {"time less alone", request("<20070315232400"),
         "select * from ielog where time<20070315232400;", false},
        {"name alone", request("", "A"), "select * from ielog where name like '%A%' escape '!';",
         false},
        {"url alone", request("", "", "example.com"),
         "select * from ielog where url like '%example.com%' escape '!';", false},
        {"ip alone", request("", "", "", true, "192.168."),
         "select * from ielog where ip like '%192.168.%' escape '!';", false},
        {"mac alone joined with where", request("", "", "", true, "", "00-11"),
         "select * from ielog where mac like '%00-11%' escape '!';", false},
        {"one-digit operand, then name with and", request(">1", "A"),
         "select * from ielog where time>1 and name like '%A%' escape '!';", false},
        {"every condition in order", request("<20070316", "PC", "mail", true, "192", "00-11"),
         "select * from ielog where time<20070316 and name like '%PC%' escape '!' and url like "
         "'%mail%' escape '!' and "
         "ip like '%192%' escape '!' and mac like '%00-11%' escape '!';",
         false},
        {"advanced off ignores ip and mac",
         request(">20070315232400", "A", "example.com", false, "192", "00-11"),
         "select * from ielog where time>20070315232400 and name like '%A%' escape '!' and url "
         "like "
         "'%example.com%' escape '!';",
         false},
        {"advanced on, ip and mac empty", request("", "A", "", true),
         "select * from ielog where name like '%A%' escape '!';", false},
        {"url then mac, ip empty", request("", "", "x", true, "", "EE"),
         "select * from ielog where url like '%x%' escape '!' and mac like '%EE%' escape '!';",
         false},

        {"less-than sign alone", request("<", "A"),
         "select * from ielog where name like '%A%' escape '!';", true},
        {"greater-than sign alone, nothing else", request(">"), "select * from ielog;", true},
        {"sign, blank, digits", request("> 20070315", "A"),
         "select * from ielog where name like '%A%' escape '!';", true},
        {"sign and a hyphenated date", request(">2007-03-15", "A"),
         "select * from ielog where name like '%A%' escape '!';", true},
        {"digits after the sign, then a letter", request("<2007x", "", "u"),
         "select * from ielog where url like '%u%' escape '!';", true},
        {"digits then a trailing blank", request(">2007 "), "select * from ielog;", true},
        {"digits without a sign", request("20070315232400", "A"),
         "select * from ielog where name like '%A%' escape '!';", true},
        {"a single blank", request(" ", "A"),
         "select * from ielog where name like '%A%' escape '!';", true},
        {"a Chinese first character", request("大于2007", "A"),
         "select * from ielog where name like '%A%' escape '!';", true},
        {"a full-width sign", request("＞2007", "A"),
         "select * from ielog where name like '%A%' escape '!';", true},
        {"rejected time keeps advanced conditions", request("x", "", "", true, "", "EE"),
         "select * from ielog where mac like '%EE%' escape '!';", true},

        {"equals alone matches every time", request("="),
         "select * from ielog where time like '%%' escape '!';", false},
        {"equals and a hyphenated date", request("=2007-03-15", "A"),
         "select * from ielog where time like '%2007-03-15%' escape '!' and name like '%A%' escape "
         "'!';",
         false},
        {"equals keeps blanks and is escaped", request("= 23:00' or '1"),
         "select * from ielog where time like '% 23:00\\' or \\'1%' escape '!';", false},

        {"single quote", request("", "a'b"),
         "select * from ielog where name like '%a\\'b%' escape '!';", false},
        {"double quote ending a double-quoted literal", request("", "x\" or 1=1 or \""),
         "select * from ielog where name like '%x\\\" or 1=1 or \\\"%' escape '!';", false},
        {"backslash", request("", "a\\b"),
         "select * from ielog where name like '%a\\\\b%' escape '!';", false},
        {"backslash before the closing quote", request("", "a\\"),
         "select * from ielog where name like '%a\\\\%' escape '!';", false},
        // LIKE's escape is named, so a backslash is a backslash in every sql_mode.
        {"the escape character stands for itself", request("", "a!b"),
         "select * from ielog where name like '%a!!b%' escape '!';", false},
        {"percent stays a wildcard", request("", "a%b"),
         "select * from ielog where name like '%a%b%' escape '!';", false},
        {"underscore stays a wildcard", request("", "a_b"),
         "select * from ielog where name like '%a_b%' escape '!';", false},
        {"control characters and NUL", request("", "a\n\r\x1a"s + '\0' + "b"),
         "select * from ielog where name like '%a\\n\\r\\Z\\0b%' escape '!';", false},
        {"comment and semicolon stay inside the literal", request("", "", "'; drop table x; --"),
         "select * from ielog where url like '%\\'; drop table x; --%' escape '!';", false},
    };
    return cases;
}

} // namespace

TEST(BuildSearchQuery, StatementForEachRequest) {
    for (const StatementCase& c : statementCases()) {
        // Escaping comes in as a function argument, which is what lets the whole table run without
        // a connection.
        const TSearchQuery query =
            BuildSearchQuery(c.request, testsupport::escapeAsTheClientLibrary);
        // A failed expectation does not stop the loop, so one run reports each row that differs,
        // and the label tells which.
        EXPECT_EQ(query.Text, c.statement) << c.label;
        EXPECT_EQ(query.TimeFilterRejected, c.timeRejected) << c.label;
    }
}

TEST(BuildSearchQuery, EscapesEachPatternValueOnceAndNothingElse) {
    std::vector<std::string> escaped;
    auto marker = [&escaped](const std::string& value) {
        escaped.push_back(value);
        return "<" + value + ">";
    };

    TSearchQuery query = BuildSearchQuery(request("=2007", "n", "u", true, "i", "m"), marker);
    EXPECT_EQ(query.Text, "select * from ielog where time like '%<2007>%' escape '!' and name like "
                          "'%<n>%' escape '!' and "
                          "url like '%<u>%' escape '!' and ip like '%<i>%' escape '!' and mac like "
                          "'%<m>%' escape '!';");
    EXPECT_EQ(escaped, (std::vector<std::string>{"2007", "n", "u", "i", "m"}));

    // The digits of a comparison go bare; ip and mac outside advanced mode are never
    // looked at.
    escaped.clear();
    query = BuildSearchQuery(request(">2007", "n", "", false, "i", "m"), marker);
    EXPECT_EQ(query.Text, "select * from ielog where time>2007 and name like '%<n>%' escape '!';");
    EXPECT_EQ(escaped, (std::vector<std::string>{"n"}));
}

TEST(BuildSearchQuery, UnconnectedSessionGivesEmptyPatternsAndStillJudgesTheTime) {
    // No client library is loaded in this program, so the session never connects.
    TMySQLClass session("localhost", "orv", "", "ie", 3306);
    ASSERT_FALSE(session.Connected());

    TSearchQuery query = BuildSearchQuery(request("x", "a'b", "u"), session);
    EXPECT_EQ(query.Text,
              "select * from ielog where name like '%%' escape '!' and url like '%%' escape '!';");
    EXPECT_TRUE(query.TimeFilterRejected);
}

// Conditions that come parsed (navlook-search's) read as the time box's forms would, after
// the box's own; a comparison's bound goes bare into the statement, so one that is no
// number is never sent.
TEST(BuildSearchQuery, GivenTimeConditionsFollowTheBoxAndOnlyNumbersGoBare) {
    struct GivenCase {
        const char* label;
        std::string box;
        std::vector<TTimeCondition> given;
        std::string statement;
        bool timeRejected;
    };
    const std::vector<GivenCase> cases = {
        {"one as the box's",
         "",
         {{TTimeComparison::later, "20070315232400"}},
         "select * from ielog where time>20070315232400 and name like '%A%' escape '!';",
         false},
        {"after the box's, each joined with and",
         ">1",
         {{TTimeComparison::earlier, "2"}, {TTimeComparison::contains, "a'b"}},
         "select * from ielog where time>1 and time<2 and time like '%a\\'b%' escape '!' and name "
         "like '%A%' escape '!';",
         false},
        {"a bound that is no number",
         "",
         {{TTimeComparison::earlier, "1 or 1=1"}},
         "select * from ielog where name like '%A%' escape '!';",
         true},
        {"an empty bound",
         "",
         {{TTimeComparison::later, ""}},
         "select * from ielog where name like '%A%' escape '!';",
         true},
    };
    for (const GivenCase& c : cases) {
        TSearchRequest r = request(c.box, "A");
        r.TimeConditions = c.given;
        const TSearchQuery query = BuildSearchQuery(r, testsupport::escapeAsTheClientLibrary);
        EXPECT_EQ(query.Text, c.statement) << c.label;
        EXPECT_EQ(query.TimeFilterRejected, c.timeRejected) << c.label;
    }
}

// --exact and --literal (navlook-search's), and the bounds of a range, which go to the
// server as datetime literals; a bound that is not one is never sent.
TEST(BuildSearchQuery, ExactAndLiteralMatchesAndTheBoundsOfARange) {
    struct MatchCase {
        const char* label;
        TSearchRequest request;
        bool exact, literal;
        std::vector<TTimeCondition> given;
        std::string statement;
        bool timeRejected = false;
    };
    using C = TTimeComparison;
    const std::vector<MatchCase> cases = {
        {"literal: % and _ escaped, and the escape itself",
         request("", "a%b_c!d"),
         false,
         true,
         {},
         "select * from ielog where name like '%a!%b!_c!!d%' escape '!';"},
        {"literal holds for the time box's contains-match too",
         request("=2007_03"),
         false,
         true,
         {},
         "select * from ielog where time like '%2007!_03%' escape '!';"},
        {"exact: each filter compares its whole value",
         request("", "a%b", "u'x", true, "192.168.1.20", "AA"),
         true,
         false,
         {},
         "select * from ielog where name = 'a%b' and url = 'u\\'x' and ip = '192.168.1.20' and "
         "mac = 'AA';"},
        {"exact and literal: exact",
         request("", "a_b"),
         true,
         true,
         {},
         "select * from ielog where name = 'a_b';"},
        {"exact leaves the time box's contains-match a pattern",
         request("=2007", "x"),
         true,
         false,
         {},
         "select * from ielog where time like '%2007%' escape '!' and name = 'x';"},
        {"a range: both bounds as datetime literals",
         request("", "x"),
         false,
         false,
         {{C::from, "2026-12-24 00:00:00"}, {C::before, "2026-12-31 00:00:00"}},
         "select * from ielog where time >= '2026-12-24 00:00:00' and time < '2026-12-31 "
         "00:00:00' and name like '%x%' escape '!';"},
        {"a bound that would leave its literal",
         request(""),
         false,
         false,
         {{C::from, "2026-12-24' or '1"}},
         "select * from ielog;",
         true},
        {"a bound that is no date",
         request(""),
         false,
         false,
         {{C::before, "2026-02-30 00:00:00"}},
         "select * from ielog;",
         true},
        {"a bound in another form",
         request(""),
         false,
         false,
         {{C::from, "2026-12-24T00:00:00"}},
         "select * from ielog;",
         true},
    };
    for (const MatchCase& c : cases) {
        TSearchRequest r = c.request;
        r.ExactFilters = c.exact;
        r.LiteralPatterns = c.literal;
        r.TimeConditions = c.given;
        const TSearchQuery query = BuildSearchQuery(r, testsupport::escapeAsTheClientLibrary);
        EXPECT_EQ(query.Text, c.statement) << c.label;
        EXPECT_EQ(query.TimeFilterRejected, c.timeRejected) << c.label;
    }
}
