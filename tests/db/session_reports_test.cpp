// What the session tells beyond its results, against the fake client library: the
// library's error of each failed step, and an SQL NULL apart from an empty value.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/mysqlclass.h"
#include "tests/db/fake_client/fake_client.h"

using fakeclient::FakeClient;

namespace {

// One call of the session's report callback, kept as owned strings so that it can be compared
// after the call has returned.
struct Report {
    std::string step;
    unsigned int number;
    std::string text;
    bool operator==(const Report&) const = default;
};

// GoogleTest finds this operator through the type's namespace and uses it to print readable
// reports when the vectors differ.
std::ostream& operator<<(std::ostream& out, const Report& r) {
    return out << r.step << " " << r.number << " '" << r.text << "'";
}

struct ReportCase {
    const char* label;
    bool beforeConnecting; // the script runs before the session connects, else after
    // A plain function pointer is enough because the scripts capture nothing.
    void (*script)(FakeClient&);
    unsigned long long errnoAnswer;
    // Every report expected over the session's whole life, in order; empty means that the callback
    // must not be called.
    std::vector<Report> expected;
};

// Two cases share the script that returns no stored result and differ only in the error number:
// 2013 makes it a failed query, 0 a statement that simply has no rows.
const std::vector<ReportCase>& reportCases() {
    static const std::vector<ReportCase> cases = {
        {"refused login",
         true,
         [](FakeClient& f) { f.set("connect", 0); },
         1045,
         {{"connect", 1045, "scripted error"}}},
        {"statement refused",
         false,
         [](FakeClient& f) { f.set("real_query", 1); },
         1064,
         {{"query", 1064, "scripted error"}}},
        {"result not stored",
         false,
         [](FakeClient& f) { f.set("store_result_null", 1); },
         2013,
         {{"query", 2013, "scripted error"}}},
        {"connection lost",
         false,
         [](FakeClient& f) { f.pings("11"); },
         2006,
         {{"ping", 2006, "scripted error"}}},
        {"a statement without rows is no failure",
         false,
         [](FakeClient& f) { f.set("store_result_null", 1); },
         0,
         {}},
        {"success", false, [](FakeClient&) {}, 0, {}},
    };
    return cases;
}

} // namespace

TEST(SessionReports, EachFailedStepOnceWithTheLibrarysNumberAndText) {
    for (const ReportCase& c : reportCases()) {
        FakeClient fake(fakeclient::CompletePath);
        fake.set("errno", c.errnoAnswer);
        std::vector<Report> reports;
        // The callback receives views, so it copies both texts rather than rely on them after it
        // returns.
        auto report = [&reports](std::string_view step, unsigned int number,
                                 std::string_view text) {
            reports.push_back({std::string(step), number, std::string(text)});
        };
        // The constructor connects, so a refused login has to be scripted before it. The other
        // scripts wait until the connection stands.
        if (c.beforeConnecting) c.script(fake);
        {
            // The inner block destroys the session before the comparison, so a report made while
            // closing would count too. In the refused login case the query still runs, and must
            // add no second report.
            TMySQLClass session("db.test", "orv", "secret", "ie", TConnectionOptions{}, report);
            if (!c.beforeConnecting) c.script(fake);
            session.Query("select * from ielog;");
        }
        EXPECT_EQ(reports, c.expected) << c.label;
    }
}

// The SQL state comes with the library's own failure where the library has the entry
// point; a library without it is no less ready, and its failures come without a state.
TEST(SessionReports, TheSqlStateWhereTheLibraryTellsOne) {
    const std::string without = fakeclient::withoutPath("mysql_sqlstate");
    struct Case {
        const char* path;
        std::string state;
    };
    for (const Case& c : {Case{fakeclient::CompletePath, "28000"}, Case{without.c_str(), ""}}) {
        FakeClient fake(c.path);
        EXPECT_EQ(mysql::ClientLibraryStatus, mysql::clsReady) << c.path;
        fake.set("errno", 1045);
        fake.set("connect", 0);
        std::vector<std::string> states;
        {
            TMySQLClass session("db.test", "orv", "secret", "ie", TConnectionOptions{},
                                [&states](std::string_view step, unsigned int number,
                                          std::string_view sqlState, std::string_view) {
                                    states.push_back(std::string(step) + " " +
                                                     std::to_string(number) + " " +
                                                     std::string(sqlState));
                                });
        }
        EXPECT_EQ(states, std::vector<std::string>{"connect 1045 " + c.state}) << c.path;
    }
}

TEST(SessionReports, NullApartFromEmpty) {
    FakeClient fake(fakeclient::CompletePath);
    const std::vector<const char*> names = {"empty", "nul", "url"};
    const char* const cells[] = {"", nullptr, "http://a.example.com/"};
    fake.result(names, 1, cells);
    TMySQLClass session("db.test", "orv", "secret", "ie", 3306);
    ASSERT_EQ(session.Query("select;"), 1);
    auto byName = [&session](const std::string& name) {
        return session.FieldViewOrNullByIndex(session.FieldIndex(name));
    };
    EXPECT_EQ(byName("empty"), std::optional<std::string_view>(""));
    EXPECT_EQ(byName("nul"), std::nullopt);
    EXPECT_EQ(byName(" URL "), std::optional<std::string_view>("http://a.example.com/"));
    EXPECT_EQ(byName("mac"), std::nullopt);
    // FieldByName keeps answering empty texts for both.
    EXPECT_EQ(session.FieldByName("nul"), "");
    EXPECT_EQ(session.FieldByName("empty"), "");
}
