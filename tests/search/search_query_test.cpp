// The statement that a request turns into, by exact text, without a server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/mysqlclass.h"
#include "search/search_query.h"
#include "search/search_run.h"
#include "tests/support/sql_text.h"

namespace {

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
    std::string statement;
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
        {"name alone", request("", "A"), "select * from ielog where name like '%A%';", false},
        {"url alone", request("", "", "example.com"),
         "select * from ielog where url like '%example.com%';", false},
        {"ip alone", request("", "", "", true, "192.168."),
         "select * from ielog where ip like '%192.168.%';", false},
        {"mac alone joined with where", request("", "", "", true, "", "00-11"),
         "select * from ielog where mac like '%00-11%';", false},
        {"one-digit operand, then name with and", request(">1", "A"),
         "select * from ielog where time>1 and name like '%A%';", false},
        {"every condition in order", request("<20070316", "PC", "mail", true, "192", "00-11"),
         "select * from ielog where time<20070316 and name like '%PC%' and url like '%mail%' and "
         "ip like '%192%' and mac like '%00-11%';",
         false},
        {"advanced off ignores ip and mac",
         request(">20070315232400", "A", "example.com", false, "192", "00-11"),
         "select * from ielog where time>20070315232400 and name like '%A%' and url like "
         "'%example.com%';",
         false},
        {"advanced on, ip and mac empty", request("", "A", "", true),
         "select * from ielog where name like '%A%';", false},
        {"url then mac, ip empty", request("", "", "x", true, "", "EE"),
         "select * from ielog where url like '%x%' and mac like '%EE%';", false},

        {"less-than sign alone", request("<", "A"), "select * from ielog where name like '%A%';",
         true},
        {"greater-than sign alone, nothing else", request(">"), "select * from ielog;", true},
        {"sign, blank, digits", request("> 20070315", "A"),
         "select * from ielog where name like '%A%';", true},
        {"sign and a hyphenated date", request(">2007-03-15", "A"),
         "select * from ielog where name like '%A%';", true},
        {"digits after the sign, then a letter", request("<2007x", "", "u"),
         "select * from ielog where url like '%u%';", true},
        {"digits then a trailing blank", request(">2007 "), "select * from ielog;", true},
        {"digits without a sign", request("20070315232400", "A"),
         "select * from ielog where name like '%A%';", true},
        {"a single blank", request(" ", "A"), "select * from ielog where name like '%A%';", true},
        {"a Chinese first character", request("大于2007", "A"),
         "select * from ielog where name like '%A%';", true},
        {"a full-width sign", request("＞2007", "A"), "select * from ielog where name like '%A%';",
         true},
        {"rejected time keeps advanced conditions", request("x", "", "", true, "", "EE"),
         "select * from ielog where mac like '%EE%';", true},

        {"equals alone matches every time", request("="),
         "select * from ielog where time like '%%';", false},
        {"equals and a hyphenated date", request("=2007-03-15", "A"),
         "select * from ielog where time like '%2007-03-15%' and name like '%A%';", false},
        {"equals keeps blanks and is escaped", request("= 23:00' or '1"),
         "select * from ielog where time like '% 23:00\\' or \\'1%';", false},

        {"single quote", request("", "a'b"), "select * from ielog where name like '%a\\'b%';",
         false},
        {"double quote ending a double-quoted literal", request("", "x\" or 1=1 or \""),
         "select * from ielog where name like '%x\\\" or 1=1 or \\\"%';", false},
        {"backslash", request("", "a\\b"), "select * from ielog where name like '%a\\\\b%';",
         false},
        {"backslash before the closing quote", request("", "a\\"),
         "select * from ielog where name like '%a\\\\%';", false},
        {"percent stays a wildcard", request("", "a%b"),
         "select * from ielog where name like '%a%b%';", false},
        {"underscore stays a wildcard", request("", "a_b"),
         "select * from ielog where name like '%a_b%';", false},
        {"control characters and NUL", request("", "a\n\r\x1a"s + '\0' + "b"),
         "select * from ielog where name like '%a\\n\\r\\Z\\0b%';", false},
        {"comment and semicolon stay inside the literal", request("", "", "'; drop table x; --"),
         "select * from ielog where url like '%\\'; drop table x; --%';", false},
    };
    return cases;
}

} // namespace

TEST(BuildSearchQuery, StatementForEachRequest) {
    for (const StatementCase& c : statementCases()) {
        const TSearchQuery query =
            BuildSearchQuery(c.request, testsupport::escapeAsTheClientLibrary);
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
    EXPECT_EQ(query.Text,
              "select * from ielog where time like '%<2007>%' and name like '%<n>%' and "
              "url like '%<u>%' and ip like '%<i>%' and mac like '%<m>%';");
    EXPECT_EQ(escaped, (std::vector<std::string>{"2007", "n", "u", "i", "m"}));

    // The digits of a comparison go bare; ip and mac outside advanced mode are never
    // looked at.
    escaped.clear();
    query = BuildSearchQuery(request(">2007", "n", "", false, "i", "m"), marker);
    EXPECT_EQ(query.Text, "select * from ielog where time>2007 and name like '%<n>%';");
    EXPECT_EQ(escaped, (std::vector<std::string>{"n"}));
}

TEST(BuildSearchQuery, UnconnectedSessionGivesEmptyPatternsAndStillJudgesTheTime) {
    // No client library is loaded in this program, so the session never connects.
    TMySQLClass session("localhost", "orv", "", "ie", 3306);
    ASSERT_FALSE(session.Connected());

    TSearchQuery query = BuildSearchQuery(request("x", "a'b", "u"), session);
    EXPECT_EQ(query.Text, "select * from ielog where name like '%%' and url like '%%';");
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
         "select * from ielog where time>20070315232400 and name like '%A%';",
         false},
        {"after the box's, each joined with and",
         ">1",
         {{TTimeComparison::earlier, "2"}, {TTimeComparison::contains, "a'b"}},
         "select * from ielog where time>1 and time<2 and time like '%a\\'b%' and name like '%A%';",
         false},
        {"a bound that is no number",
         "",
         {{TTimeComparison::earlier, "1 or 1=1"}},
         "select * from ielog where name like '%A%';",
         true},
        {"an empty bound",
         "",
         {{TTimeComparison::later, ""}},
         "select * from ielog where name like '%A%';",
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
