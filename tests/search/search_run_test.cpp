// RunSearch against the real test server: the lines, the notice and the conversion error
// on each path a search can take.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "db/mysql.h"
#include "platform/integer_conversion.h"
#include "search/search_run.h"
#include "tests/search/search_recording.h"
#include "tests/support/test_server.h"

using testsupport::adminSql;
using testsupport::testServer;

namespace {

// A user who may connect to ie but read only one column of ielog: "select *" is refused.
const char* const OneColumnUser = "navlook_one_column";
// Used both to create the account and to log in with it. It is pasted between single quotes in the
// SQL of the suite setup, so it must not contain a quote itself.
const char* const OneColumnPassword = "one-column";

// The same mark and text that SearchRecording logs for a notice, so it can stand among the
// expected lines and fix the notice's position.
const std::string Notice = NoticeMark + TimeFilterNotice;
// These rows are lines as shown outside advanced mode, without IP and MAC address. They mirror the
// data on the test server, so a change to that data has to be repeated here.
const std::string Row1 =
    "日期：2007-03-15 23:00:00 - 机器名：PC-A01 - 网址：http://www.example.com/index.html";
const std::string Row2 =
    "日期：2007-03-16 08:15:30 - 机器名：PC-A02 - 网址：http://news.example.org/today";
const std::string Row3 =
    "日期：2007-03-16 09:00:00 - 机器名：PC-B01 - 网址：http://www.example.com/mail";
const std::string Row5 =
    "日期：2007-03-17 12:00:00 - 机器名：PC-A01 - 网址：http://www.example.com/about";

// The test server through its socket: "localhost" with the port RunSearch always uses.
TSearchRequest searchRequest() {
    TSearchRequest r;
    r.Host = "localhost";
    r.User = testServer().user;
    r.Password = testServer().password;
    // Well above the row counts expected in these tests, so nothing is cut off unless a case sets
    // its own limit. It also has to be a valid number, since a search that finds rows converts it.
    r.RowLimitText = "1000";
    return r;
}

// "PC-A" matches Row1, Row2 and Row5, so the count stays at three whatever the limit is, and only
// the number of listed rows changes.
TSearchRequest threeRows(const std::string& rowLimit) {
    TSearchRequest r = searchRequest();
    r.NameFilter = "PC-A";
    r.RowLimitText = rowLimit;
    return r;
}

// The log is returned only when RunSearch returns. If it throws, the recording is lost with the
// stack, so a test that expects an error has to keep its own sink.
std::vector<std::string> search(const TSearchRequest& request) {
    SearchRecording recording;
    RunSearch(request, recording, recording.Notify());
    return recording.events;
}

class SearchRun : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Done once for the suite. A test that loads another library has to put this one back,
        // because the tests after it rely on it.
        mysql::LoadClientLibrary(testsupport::defaultClientLibrary());
        // Dropping first lets the setup succeed when an earlier run ended before its teardown. The
        // grant covers the id column alone, so the login works and the statement is what fails.
        adminSql(std::string("DROP USER IF EXISTS '") + OneColumnUser + "'@'localhost';" +
                 "CREATE USER '" + OneColumnUser + "'@'localhost' IDENTIFIED BY '" +
                 OneColumnPassword + "'; GRANT SELECT (id) ON ie.ielog TO '" + OneColumnUser +
                 "'@'localhost';");
    }
    static void TearDownTestSuite() {
        adminSql(std::string("DROP USER IF EXISTS '") + OneColumnUser + "'@'localhost';");
        mysql::FreeClientLibrary();
    }
};

struct RunCase {
    const char* label;
    TSearchRequest request;
    // The complete log in order, lines and notices together, so an extra or missing entry fails
    // the case too.
    std::vector<std::string> events;
};

// The request is taken by value, so the change touches a copy. A plain function pointer accepts
// only lambdas without captures, which is why the values are written out inside each lambda.
TSearchRequest with(TSearchRequest r, void (*change)(TSearchRequest&)) {
    change(r);
    return r;
}

std::vector<RunCase> runCases() {
    // The row limit is converted only once there are rows to list, so "abc" passes unnoticed on a
    // refused login, a refused statement and an empty result. Where it is converted, leading
    // blanks are accepted, "$1" is hexadecimal for 1, and zero or a negative number lists nothing
    // while the count line still shows three.
    return {
        {"login refused",
         with(searchRequest(), [](TSearchRequest& r) { r.Password = "wrong"; }),
         {"连接失败", "查询结果：-1 条"}},
        {"login refused, rejected time filter: the notice between the lines",
         with(searchRequest(),
              [](TSearchRequest& r) {
                  r.Password = "wrong";
                  // The time filter is judged even though the login failed, so the notice still
                  // appears, after the connection line and before the count.
                  r.TimeFilter = "x";
              }),
         {"连接失败", Notice, "查询结果：-1 条"}},
        {"login refused, row limit of letters goes unnoticed",
         with(searchRequest(),
              [](TSearchRequest& r) {
                  r.Password = "wrong";
                  r.RowLimitText = "abc";
              }),
         {"连接失败", "查询结果：-1 条"}},
        {"statement refused by the server, row limit of letters goes unnoticed",
         with(searchRequest(),
              [](TSearchRequest& r) {
                  r.User = OneColumnUser;
                  r.Password = OneColumnPassword;
                  r.RowLimitText = "abc";
              }),
         {"连接成功", "查询结果：-1 条"}},
        {"empty result, row limit of letters goes unnoticed",
         with(searchRequest(),
              [](TSearchRequest& r) {
                  r.NameFilter = "no such machine";
                  r.RowLimitText = "abc";
              }),
         {"连接成功", "查询结果：0 条"}},
        {"three rows, limit 2", threeRows("2"), {"连接成功", "查询结果：3 条", Row1, Row2}},
        {"three rows, limit 0", threeRows("0"), {"连接成功", "查询结果：3 条"}},
        {"three rows, negative limit", threeRows("-1"), {"连接成功", "查询结果：3 条"}},
        {"three rows, leading blanks convert",
         threeRows("  2"),
         {"连接成功", "查询结果：3 条", Row1, Row2}},
        {"three rows, hexadecimal limit", threeRows("$1"), {"连接成功", "查询结果：3 条", Row1}},
        {"three rows, largest limit",
         threeRows("2147483647"),
         {"连接成功", "查询结果：3 条", Row1, Row2, Row5}},
        {"rejected time filter: notice, then the search without it",
         with(threeRows("1000"), [](TSearchRequest& r) { r.TimeFilter = "> 20070316"; }),
         {"连接成功", Notice, "查询结果：3 条", Row1, Row2, Row5}},
        {"time comparison as a bare number",
         with(threeRows("1000"), [](TSearchRequest& r) { r.TimeFilter = ">20070316000000"; }),
         {"连接成功", "查询结果：2 条", Row2, Row5}},
        {"time contains-match",
         with(searchRequest(), [](TSearchRequest& r) { r.TimeFilter = "=2007-03-16"; }),
         {"连接成功", "查询结果：2 条", Row2, Row3}},
        {"advanced line",
         with(searchRequest(),
              [](TSearchRequest& r) {
                  r.NameFilter = "LAB";
                  r.Advanced = true;
              }),
         {"连接成功", "查询结果：1 条",
          "日期：2007-03-17 10:30:00 - 机器名：LAB-7 - IP地址：192.168.2.7 - "
          "MAC地址：AA-BB-CC-DD-EE-07 - "
          "网址：https://example.net/search?q=100%25"}},
        {"advanced line of a row with null name, ip and mac",
         with(searchRequest(),
              [](TSearchRequest& r) {
                  // Null columns come out as empty text while their labels and separators stay in
                  // the line.
                  r.UrlFilter = "unnamed";
                  r.Advanced = true;
              }),
         {"连接成功", "查询结果：1 条",
          "日期：2007-03-18 14:45:00 - 机器名： - IP地址： - MAC地址： - "
          "网址：http://unnamed.example.org/"}},
        {"advanced filters ignored outside advanced mode",
         with(threeRows("0"),
              [](TSearchRequest& r) {
                  // Neither value should match a row, so a count of three shows that both filters
                  // were left out of the statement.
                  r.IpFilter = "no such ip";
                  r.MacFilter = "no such mac";
              }),
         {"连接成功", "查询结果：3 条"}},
        {"a typed percent sign is a wildcard",
         with(searchRequest(),
              [](TSearchRequest& r) {
                  // The pattern becomes '%PC%1%', which matches PC-A01 in Row1 and Row5 and PC-B01
                  // in Row3. PC-A02 has no 1 and drops out.
                  r.NameFilter = "PC%1";
                  r.RowLimitText = "0";
              }),
         {"连接成功", "查询结果：3 条"}},
        {"Chinese text matches as stored",
         with(searchRequest(),
              [](TSearchRequest& r) {
                  r.NameFilter = "财务";
                  r.Advanced = true;
              }),
         {"连接成功", "查询结果：1 条",
          "日期：2007-03-19 00:00:01 - 机器名：财务-电脑 - IP地址：10.0.0.8 - "
          "MAC地址：00-11-22-33-44-08 - "
          "网址：http://例子.example.com/页面"}},
    };
}

// The ids of the server's connections of a user.
std::vector<std::string> connectionsOf(const std::string& user) {
    // The user name goes into the statement unescaped, so callers must pass one without quotes.
    std::string out =
        adminSql("select id from information_schema.processlist where user='" + user + "';");
    std::vector<std::string> ids;
    // Splits the output into lines: "12\n15\n" gives ends 2 and 5, and the next start, 6, equals
    // the size and ends the loop.
    for (std::size_t start = 0, end; start < out.size(); start = end + 1) {
        end = out.find('\n', start);
        // Covers a last line without a newline. Left at npos, end + 1 would wrap round to 0 and
        // the loop would start over without end.
        if (end == std::string::npos) end = out.size();
        if (end > start) ids.push_back(out.substr(start, end - start));
    }
    return ids;
}

// The same once the server has had a little time to notice connections that were
// closed: it lists one for a moment after its client has gone.
std::vector<std::string> connectionsLeftOf(const std::string& user) {
    std::vector<std::string> left = connectionsOf(user);
    // Sleeps for at most 100 times 20 ms, about two seconds, and stops as soon as the list is
    // empty. Ids still listed after that are returned, so a failed expectation prints them.
    for (int i = 0; i < 100 && !left.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        left = connectionsOf(user);
    }
    return left;
}

// Notes the search's own connection while the search is still running.
class ConnectionWatch : public SearchRecording {
  public:
    void Add(const std::string& line) override {
        SearchRecording::Add(line);
        // The base class has already stored the line, so 2 means that the count line has just
        // arrived and RunSearch is still on the stack. A notice is stored as an event without
        // passing through here, so a request with a rejected time filter would step over this
        // moment and leave the list empty.
        if (events.size() == 2) duringSearch = connectionsOf(testServer().user);
    }
    std::vector<std::string> duringSearch;
};

} // namespace

TEST_F(SearchRun, LinesOnEachPath) {
    for (const RunCase& c : runCases())
        EXPECT_EQ(search(c.request), c.events) << c.label;
}

// What a search returns agrees with what its lines show: callers take their exit
// status and their explanations from it.
TEST_F(SearchRun, OutcomeTellsWhatTheLinesShow) {
    struct OutcomeCase {
        const char* label;
        TSearchRequest request;
        TSearchOutcome outcome;
    };
    const OutcomeCase cases[] = {
        {"login refused, rejected time filter",
         with(searchRequest(),
              [](TSearchRequest& r) {
                  r.Password = "wrong";
                  r.TimeFilter = "x";
              }),
         {false, -1, true, 0, TSearchStep::connect, {}}},
        {"statement refused",
         with(searchRequest(),
              [](TSearchRequest& r) {
                  r.User = OneColumnUser;
                  r.Password = OneColumnPassword;
              }),
         {true, -1, false, 0, TSearchStep::query, {}}},
        {"empty result",
         with(searchRequest(), [](TSearchRequest& r) { r.NameFilter = "no such machine"; }),
         {true, 0, false, 0, TSearchStep::none, {}}},
        {"three rows, limit 2", threeRows("2"), {true, 3, false, 2, TSearchStep::none, {}}},
        {"three rows, limit 0", threeRows("0"), {true, 3, false, 0, TSearchStep::none, {}}},
        {"three rows, every one", threeRows("1000"), {true, 3, false, 3, TSearchStep::none, {}}},
    };
    for (const OutcomeCase& c : cases) {
        SearchRecording recording;
        const TSearchOutcome outcome = RunSearch(c.request, recording, recording.Notify());
        EXPECT_EQ(outcome.connected, c.outcome.connected) << c.label;
        EXPECT_EQ(outcome.count, c.outcome.count) << c.label;
        EXPECT_EQ(outcome.timeFilterRejected, c.outcome.timeFilterRejected) << c.label;
        EXPECT_EQ(outcome.rowsListed, c.outcome.rowsListed) << c.label;
        EXPECT_EQ(outcome.failedStep, c.outcome.failedStep) << c.label;
    }
}

TEST_F(SearchRun, RowLimitThatDoesNotConvertEndsTheSearchWithTheSessionClosed) {
    for (const std::string rowLimit : {"abc", "2 ", "", "１"}) {
        ASSERT_TRUE(connectionsLeftOf(testServer().user).empty())
            << "a connection left from before";
        ConnectionWatch watch;
        try {
            RunSearch(threeRows(rowLimit), watch, watch.Notify());
            ADD_FAILURE() << "no error for '" << rowLimit << "'";
        } catch (const platform::EConvertError& error) {
            EXPECT_EQ(std::string(error.what()), "'" + rowLimit + "' is not a valid integer value");
            EXPECT_EQ(connectionsLeftOf(testServer().user), std::vector<std::string>{})
                << "still open after '" << rowLimit << "'";
        }
        EXPECT_EQ(watch.events, (std::vector<std::string>{"连接成功", "查询结果：3 条"}))
            << rowLimit;
        EXPECT_EQ(watch.duringSearch.size(), 1u) << "the watch did not see the search's connection";
    }
}

TEST_F(SearchRun, TwoSearchesAccumulateInOneSink) {
    SearchRecording recording;
    TSearchRequest first = searchRequest();
    first.NameFilter = "PC-B";
    TSearchRequest second = searchRequest();
    second.Password = "wrong";
    second.TimeFilter = "<";
    RunSearch(first, recording, recording.Notify());
    RunSearch(second, recording, recording.Notify());
    // Repeats the first search after a failed one, to show that neither the failure nor its notice
    // carries over.
    RunSearch(first, recording, recording.Notify());
    EXPECT_EQ(recording.events,
              (std::vector<std::string>{"连接成功", "查询结果：1 条", Row3, "连接失败", Notice,
                                        "查询结果：-1 条", "连接成功", "查询结果：1 条", Row3}));
}

TEST_F(SearchRun, MissingClientLibraryFailsTheConnection) {
    ASSERT_EQ(mysql::LoadClientLibrary("/nonexistent/libmariadb.so.3"), mysql::clsMissing);
    TSearchRequest request = threeRows("abc");
    request.TimeFilter = "x";
    std::vector<std::string> events = search(request);
    // Put back before the expectation, so that later tests have the library whatever the result
    // is.
    mysql::LoadClientLibrary(testsupport::defaultClientLibrary());
    EXPECT_EQ(events, (std::vector<std::string>{"连接失败", Notice, "查询结果：-1 条"}));
}

// Run with MYSQL_UNIX_PORT naming a socket that does not exist, so that "localhost"
// reaches no server at all.
TEST(UnreachableServer, TwoLinesAndTheNoticeBetweenThem) {
    const char* socket = std::getenv("MYSQL_UNIX_PORT");
    // An existing socket file may have a server behind it, which would change the expected lines,
    // so the test is skipped then as well as when the variable is unset.
    if (socket == nullptr || access(socket, F_OK) == 0)
        GTEST_SKIP() << "needs MYSQL_UNIX_PORT without a server";
    // Loaded here because this test does not use the SearchRun fixture, whose setup needs a
    // running server.
    mysql::LoadClientLibrary(testsupport::defaultClientLibrary());
    TSearchRequest request;
    request.Host = "localhost";
    request.User = "orv";
    request.RowLimitText = "abc";
    EXPECT_EQ(search(request), (std::vector<std::string>{"连接失败", "查询结果：-1 条"}));
    // The hyphens make the operand invalid, so the same failed search now gives a notice between
    // its two lines.
    request.TimeFilter = ">2007-03-15";
    EXPECT_EQ(search(request), (std::vector<std::string>{"连接失败", Notice, "查询结果：-1 条"}));
    mysql::FreeClientLibrary();
}
