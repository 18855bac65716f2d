// Reports against a server of the test's own: each kind's groups, their order and totals
// as the test's own GROUP BY gives them, the row limit, the filters, the web host of the
// urls that fix it, and the failures told as a search's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "db/mysql.h"
#include "platform/integer_conversion.h"
#include "search/report_query.h"
#include "search/report_run.h"
#include "tests/reliability/private_server.h"
#include "tests/support/sql_text.h"

namespace {

// Rows beyond the suite's fixture that a report must keep apart or together: letter case
// and trailing blanks in a name, a blank name beside the empty one, controls, a visit
// without a time.
constexpr const char* ExtraRows =
    "INSERT INTO ie.ielog (time, name, url, ip, mac) VALUES"
    " ('2007-03-20 01:00:00', 'pc-a01', 'HTTP://WWW.EXAMPLE.COM/x', '192.168.1.11', "
    "'00-11-22-33-44-01'),"
    " ('2007-03-20 02:00:00', 'PC-A01 ', 'http://www.example.com:8080/', '192.168.1.11 ', "
    "'00-11-22-33-44-01'),"
    " ('2007-03-20 02:30:00', ' ', 'https://u:p@news.example.org/', '192.168.1.12', NULL),"
    " ('2007-03-21 23:59:59', 'PC\\tX\\nY', 'http://[2001:db8::1]:80/', '10.0.0.8', ''),"
    " (NULL, 'PC-A01', 'javascript:alert(1)', '192.168.1.11', '00-11-22-33-44-01');";

std::unique_ptr<reliability::PrivateServer> server;

class ReportRun : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = std::make_unique<reliability::PrivateServer>("report-run");
        server->sql(ExtraRows);
        reliability::pointClientAt(server->socket());
    }
    static void TearDownTestSuite() {
        mysql::FreeClientLibrary();
        server.reset();
    }
};

struct Recorded {
    std::vector<std::pair<TReportKind, std::vector<TReportGroup>>> reports;
    std::vector<std::tuple<std::int64_t, std::int64_t, bool>> ends;
    bool finished = false;
};

class RecordingSink : public TReportSink {
  public:
    void BeginReport(TReportKind kind) override { recorded.reports.push_back({kind, {}}); }
    void AddGroup(const TReportGroup& group) override {
        recorded.reports.back().second.push_back(group);
    }
    void EndReport(std::int64_t visits, std::int64_t groups, bool complete) override {
        recorded.ends.emplace_back(visits, groups, complete);
    }
    void Finish() override { recorded.finished = true; }
    Recorded recorded;
};

TSearchRequest request(const std::string& rows = "2147483647") {
    TSearchRequest r;
    r.Host = "localhost";
    r.User = "orv";
    r.Password = "navlook-test";
    r.RowLimitText = rows;
    r.Advanced = true;
    return r;
}

TReportOutcome run(const TSearchRequest& r, std::vector<TReportKind> kinds, RecordingSink& sink) {
    TConnectionOptions options;
    options.port = SearchPort;
    return RunReport(r, options, kinds, sink, [](const std::string&) {});
}

// A group as the test's statements name it: the value's bytes in hex ("NULL" for none),
// or the day or hour as the server writes it.
struct Expected {
    std::string key;
    std::int64_t visits = 0;
    bool operator==(const Expected&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Expected& e) {
    return out << e.key << ":" << e.visits;
}

// The server's own count, grouped byte by byte on the value's hex (or on the day or
// hour), as the report's order has it: by visits, largest first, then by value, NULL
// first; days and hours in time order.
std::vector<Expected> expectedGroups(TReportKind kind, const std::string& where) {
    std::string value;
    switch (kind) {
    case TReportKind::machines:
        value = "hex(name)";
        break;
    case TReportKind::ips:
        value = "hex(ip)";
        break;
    case TReportKind::macs:
        value = "hex(mac)";
        break;
    case TReportKind::days:
        value = "date_format(time, '%Y-%m-%d')";
        break;
    case TReportKind::hours:
        value = "hour(time)";
        break;
    case TReportKind::sites:
        ADD_FAILURE() << "sites are fixed by their table";
        return {};
    }
    const bool timeOrder = kind == TReportKind::days || kind == TReportKind::hours;
    // Days in their text's order, which is theirs; hours as numbers.
    const std::string order =
        std::string(timeOrder ? "" : "count(*) desc, ") + value + " is not null, " + value;
    std::istringstream lines(server->sql("SELECT coalesce(" + value + ", 'NULL'), count(*) FROM " +
                                         "ie.ielog " + where + " GROUP BY " + value + " ORDER BY " +
                                         order + ";"));
    std::vector<Expected> groups;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t tab = line.find('\t');
        groups.push_back({line.substr(0, tab), std::stoll(line.substr(tab + 1))});
    }
    return groups;
}

std::vector<Expected> keysOf(TReportKind kind, const std::vector<TReportGroup>& groups) {
    std::vector<Expected> keys;
    const bool asText = kind == TReportKind::days || kind == TReportKind::hours;
    for (const TReportGroup& g : groups)
        keys.push_back({!g.label ? "NULL"
                        : asText ? *g.label
                                 : testsupport::hexBytes(*g.label),
                        g.visits});
    return keys;
}

const TReportKind CountedKinds[] = {TReportKind::machines, TReportKind::days, TReportKind::hours,
                                    TReportKind::ips, TReportKind::macs};

TEST(ReportStatementShape, KeepsTheSearchsConditionsAndAsksForOneStatement) {
    TSearchQuery query;
    query.Conditions = " where name like '%A%'";
    for (TReportKind kind : CountedKinds) {
        for (std::int64_t limit : {EveryGroup, std::int64_t{0}, std::int64_t{5}}) {
            const std::string text = ReportStatement(kind, query, limit);
            EXPECT_NE(text.find(" from ielog where name like '%A%' group by"), std::string::npos)
                << text;
            EXPECT_EQ(text.find(';'), text.size() - 1) << text;
        }
    }
}

TEST_F(ReportRun, CountsEachKindAsTheServersOwnGroupByWithFiltersAndRowLimits) {
    struct Case {
        std::string nameFilter;
        std::string where;
    };
    const Case cases[] = {{"", ""}, {"PC", "WHERE name LIKE '%PC%'"}, {"no such", "WHERE 0"}};
    for (const Case& c : cases) {
        for (TReportKind kind : CountedKinds) {
            const std::vector<Expected> all = expectedGroups(kind, c.where);
            std::int64_t visits = 0;
            for (const Expected& e : all)
                visits += e.visits;
            const auto groups = static_cast<std::int64_t>(all.size());
            for (const std::int64_t limit :
                 {std::int64_t{0}, std::int64_t{1}, groups, groups + 1, std::int64_t{INT32_MAX}}) {
                SCOPED_TRACE(std::string(ReportKindName(kind)) + ", '" + c.nameFilter + "', rows " +
                             std::to_string(limit));
                TSearchRequest r = request(std::to_string(limit));
                r.NameFilter = c.nameFilter;
                RecordingSink sink;
                const TReportOutcome outcome = run(r, {kind}, sink);
                ASSERT_EQ(outcome.failedStep, TSearchStep::none)
                    << FailureReasonText(outcome.reason);
                EXPECT_EQ(outcome.reportsDone, 1);
                ASSERT_EQ(sink.recorded.reports.size(), 1u);
                const std::vector<Expected> kept(
                    all.begin(), all.begin() + std::min<std::int64_t>(limit, groups));
                EXPECT_EQ(keysOf(kind, sink.recorded.reports[0].second), kept);
                EXPECT_EQ(sink.recorded.ends,
                          (std::vector<std::tuple<std::int64_t, std::int64_t, bool>>{
                              {visits, groups, true}}));
                EXPECT_TRUE(sink.recorded.finished);
            }
        }
    }
}

TEST_F(ReportRun, KeepsNamesThatDifferInCaseOrBlanksApartAndNullAndEmptyAsGroupsOfTheirOwn) {
    RecordingSink sink;
    run(request(), {TReportKind::machines}, sink);
    std::vector<std::optional<std::string>> labels;
    for (const TReportGroup& g : sink.recorded.reports.at(0).second)
        labels.push_back(g.label);
    for (const std::optional<std::string>& name :
         {std::optional<std::string>("PC-A01"), std::optional<std::string>("pc-a01"),
          std::optional<std::string>("PC-A01 "), std::optional<std::string>(" "),
          std::optional<std::string>(""), std::optional<std::string>(),
          std::optional<std::string>("PC\tX\nY"), std::optional<std::string>("财务-电脑")})
        EXPECT_EQ(std::count(labels.begin(), labels.end(), name), 1) << name.value_or("(NULL)");
}

TEST_F(ReportRun, RunsEveryReportInOneSessionInTheOrderGiven) {
    RecordingSink sink;
    const std::vector<TReportKind> kinds = {TReportKind::hours, TReportKind::machines,
                                            TReportKind::sites};
    const TReportOutcome outcome = run(request("2"), kinds, sink);
    EXPECT_EQ(outcome.reportsDone, 3);
    ASSERT_EQ(sink.recorded.reports.size(), 3u);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(sink.recorded.reports[i].first, kinds[i]);
        EXPECT_EQ(sink.recorded.reports[i].second.size(), 2u);
        EXPECT_EQ(std::get<0>(sink.recorded.ends[i]), 13); // every visit, in each report
    }
}

// The web host of each url, each visit of its own machine so that a filter picks it.
TEST_F(ReportRun, TakesTheWebHostOfEachUrlAsItsTableFixes) {
    struct Case {
        std::string url; // "NULL" for the SQL NULL
        std::optional<std::string> host;
    };
    const std::string longPath(2048 - std::string("http://long.example.com/").size(), 'p');
    const Case cases[] = {
        {"http://A.example.com:8080/x", "a.example.com"},
        {"https://u:p@b.example.org/", "b.example.org"},
        {"example.net/path", "example.net"},
        {"HTTP://C.EXAMPLE", "c.example"},
        {"http://[2001:db8::1]:80/", "[2001:db8::1]"},
        {"", ""},
        {"NULL", std::nullopt},
        {"javascript:alert(1)", "javascript:"},
        {"http://long.example.com/" + longPath, "long.example.com"},
        {"localhost:8080/x", "localhost"},
        {"http://d.example.com?q=a@b", "d.example.com"},
        {"http://e.example.com#x", "e.example.com"},
        {"mailto:someone@f.example.com", "mailto:"},
        {"http://例子.EXAMPLE.com/页面", "例子.example.com"},
        {"http://" + std::string(300, 'H') + ".example/", std::string(255, 'h')},
        // A "://" that no scheme starts is a part of the path or query: the host comes first.
        {"www.a.com/?r=http://b.com/x", "www.a.com"},
        {"a.example.org/redirect?u=https://evil.com", "a.example.org"},
        {"foo bar://baz/", "foo bar:"},
        {"1http://num.example/", "1http:"},
        {"svn+ssh://G.example.net/repo", "g.example.net"},
    };
    ASSERT_EQ(cases[8].url.size(), 2048u);
    std::string insert = "INSERT INTO ie.ielog (time, name, url) VALUES ";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        insert += std::string(i > 0 ? "," : "") + "('2008-01-01 00:00:00', 'site-case-" +
                  std::to_string(i) + ".', " +
                  (cases[i].url == "NULL" ? "NULL" : "'" + cases[i].url + "'") + ")";
    server->sql(insert + ";");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].url.substr(0, 60));
        TSearchRequest r = request();
        r.NameFilter = "site-case-" + std::to_string(i) + ".";
        RecordingSink sink;
        run(r, {TReportKind::sites}, sink);
        ASSERT_EQ(sink.recorded.reports.at(0).second.size(), 1u);
        EXPECT_EQ(sink.recorded.reports[0].second[0].label, cases[i].host);
        EXPECT_EQ(sink.recorded.reports[0].second[0].visits, 1);
    }
    server->sql("DELETE FROM ie.ielog WHERE name LIKE 'site-case-%';");
}

TEST_F(ReportRun, TellsAFailureAsASearchDoes) {
    {
        TSearchRequest r = request();
        r.Password = "wrong";
        RecordingSink sink;
        const TReportOutcome outcome = run(r, {TReportKind::machines}, sink);
        EXPECT_FALSE(outcome.connected);
        EXPECT_EQ(outcome.failedStep, TSearchStep::connect);
        EXPECT_EQ(FailureReasonText(outcome.reason).rfind("connect: 1045", 0), 0u)
            << FailureReasonText(outcome.reason);
        EXPECT_TRUE(sink.recorded.reports.empty());
    }
    {
        // An account that may read one column: the first report's statement is refused,
        // and no later one runs.
        server->sql("CREATE USER 'navlook_id_only'@'localhost' IDENTIFIED BY 'id-only';"
                    "GRANT SELECT (id, time) ON ie.ielog TO 'navlook_id_only'@'localhost';");
        TSearchRequest r = request();
        r.User = "navlook_id_only";
        r.Password = "id-only";
        RecordingSink sink;
        const TReportOutcome outcome =
            run(r, {TReportKind::hours, TReportKind::machines, TReportKind::days}, sink);
        server->sql("DROP USER 'navlook_id_only'@'localhost';");
        EXPECT_EQ(outcome.failedStep, TSearchStep::query);
        EXPECT_EQ(outcome.failedKind, TReportKind::machines);
        EXPECT_EQ(outcome.reportsDone, 1);
        EXPECT_EQ(FailureReasonText(outcome.reason).rfind("query: 1143", 0), 0u)
            << FailureReasonText(outcome.reason);
        ASSERT_EQ(sink.recorded.ends.size(), 2u);
        EXPECT_FALSE(std::get<2>(sink.recorded.ends[1]));
        EXPECT_TRUE(sink.recorded.finished);
    }
}

TEST_F(ReportRun, RaisesTheConversionErrorBeforeConnectingForARowLimitOfLetters) {
    RecordingSink sink;
    EXPECT_THROW(run(request("abc"), {TReportKind::machines}, sink), platform::EConvertError);
    EXPECT_TRUE(sink.recorded.reports.empty());
}

} // namespace
