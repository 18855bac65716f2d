// A thousand searches in one process over every way a search can end leave its memory,
// descriptors and threads where they were after the first few.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/mysql.h"
#include "db/mysqlclass.h"
#include "search/search_run.h"
#include "tests/reliability/private_server.h"
#include "tests/reliability/process_figures.h"

using namespace reliability;

namespace {

constexpr int WarmUpSearches = 5;
// Slack for what the allocator and the kernel keep for themselves; a leak of a single
// handle per search (over a kilobyte) or of one descriptor shows far above it.
constexpr std::size_t HeapSlackBytes = 64 * 1024;
constexpr long RssSlackKiB = 2 * 1024;

int repetitions() {
    const char* text = std::getenv("NAVLOOK_REPEAT_SEARCHES");
    return text != nullptr ? std::atoi(text) : 1000;
}

// Compares every line with what the path must write, without keeping any of them.
class CheckingSink : public TLineListing {
  public:
    explicit CheckingSink(const std::vector<std::string>& expected) : FExpected(expected) {}
    void Add(const std::string& line) override {
        if (line != FExpected[lines % FExpected.size()] && wrong++ == 0) firstWrong = line;
        ++lines;
    }
    long lines = 0;
    long wrong = 0;
    std::string firstWrong;

  private:
    const std::vector<std::string>& FExpected;
};

struct Path {
    TSearchRequest request;
    std::vector<std::string> lines; // the lines of one search
    bool notices = false;           // each search shows the time filter notice
    std::function<void()> onNotice; // runs inside the notice, between connecting and Query
};

Path quiet(TSearchRequest request, std::vector<std::string> lines) {
    return {std::move(request), std::move(lines), false, nullptr};
}

class RepeatedSearch : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = std::make_unique<PrivateServer>("repeat");
        // A reader that may see only some columns: "select *" is refused.
        server->sql("CREATE USER 'partial'@'localhost' IDENTIFIED BY 'partial';"
                    "GRANT SELECT (time, name) ON ie.ielog TO 'partial'@'localhost';");
    }
    static void TearDownTestSuite() {
        mysql::FreeClientLibrary();
        server.reset();
    }
    void SetUp() override { pointClientAt(server->socket()); }

    static TSearchRequest request(const std::string& user, const std::string& password) {
        TSearchRequest r;
        r.Host = "localhost";
        r.User = user;
        r.Password = password;
        r.RowLimitText = "10";
        r.NameFilter = "PC-A";
        return r;
    }

    static void repeat(const char* name, const Path& path) {
        CheckingSink sink(path.lines);
        long notices = 0;
        long wrongNotices = 0;
        TNotify notify = [&](const std::string& text) {
            ++notices;
            if (text != TimeFilterNotice) ++wrongNotices;
            if (path.onNotice) path.onNotice();
        };

        for (int i = 0; i < WarmUpSearches; ++i)
            RunSearch(path.request, sink, notify);
        const ProcessFigures before = measureProcess();
        const int runs = repetitions();
        for (int i = 0; i < runs; ++i)
            RunSearch(path.request, sink, notify);
        const ProcessFigures after = measureProcess();

        std::printf("%s: %d searches, %ld lines\n  before: %s\n  after:  %s\n", name, runs,
                    sink.lines, describe(before).c_str(), describe(after).c_str());
        const long searches = runs + WarmUpSearches;
        EXPECT_EQ(sink.lines, searches * static_cast<long>(path.lines.size()));
        EXPECT_EQ(sink.wrong, 0) << "first wrong line: " << sink.firstWrong;
        EXPECT_EQ(notices, path.notices ? searches : 0);
        EXPECT_EQ(wrongNotices, 0);
        EXPECT_EQ(after.descriptors, before.descriptors);
        EXPECT_EQ(after.threads, before.threads);
        EXPECT_LE(after.heapBytes, before.heapBytes + HeapSlackBytes);
        if (residentSizeMeaningful()) {
            EXPECT_LE(after.rssKiB, before.rssKiB + RssSlackKiB);
        }
    }

    static inline std::unique_ptr<PrivateServer> server;
};

const std::vector<std::string> NotConnected = {NotConnectedLine, "查询结果：-1 条"};

TEST_F(RepeatedSearch, ConnectionRefusedAtOnce) {
    RefusingEndpoint refusing;
    pointClientAt(refusing.socket());
    repeat("connection refused", quiet(request("orv", "navlook-test"), NotConnected));
}

TEST_F(RepeatedSearch, LoginRefused) {
    repeat("login refused", quiet(request("orv", "wrong password"), NotConnected));
}

TEST_F(RepeatedSearch, DatabaseMissing) {
    server->sql(
        "CREATE DATABASE ie_away; RENAME TABLE ie.ielog TO ie_away.ielog; DROP DATABASE ie;");
    struct Restore {
        ~Restore() {
            server->sql("CREATE DATABASE ie; RENAME TABLE ie_away.ielog TO ie.ielog;"
                        "DROP DATABASE ie_away;");
        }
    } restore;
    repeat("database missing", quiet(request("orv", "navlook-test"), NotConnected));
}

TEST_F(RepeatedSearch, SuccessWithRows) {
    repeat(
        "success with rows",
        quiet(
            request("orv", "navlook-test"),
            {ConnectedLine, "查询结果：3 条",
             "日期：2007-03-15 23:00:00 - 机器名：PC-A01 - 网址：http://www.example.com/index.html",
             "日期：2007-03-16 08:15:30 - 机器名：PC-A02 - 网址：http://news.example.org/today",
             "日期：2007-03-17 12:00:00 - 机器名：PC-A01 - 网址：http://www.example.com/about"}));
}

TEST_F(RepeatedSearch, StatementRejected) {
    repeat("statement rejected",
           quiet(request("partial", "partial"), {ConnectedLine, "查询结果：-1 条"}));
}

TEST_F(RepeatedSearch, ConnectionLostAfterConnecting) {
    // The killing runs inside the notice, which comes after the connect line and before
    // Query: both pings then find the connection gone.
    TMySQLClass admin("localhost", "navlook_admin", "navlook-admin", "ie", SearchPort);
    ASSERT_TRUE(admin.Connected());
    long failedKills = 0;
    Path path{request("orv", "navlook-test"), {ConnectedLine, "查询结果：-1 条"}, true, [&] {
                  if (admin.Query("kill connection user 'orv'@'localhost';") < 0) ++failedKills;
              }};
    path.request.TimeFilter = "bad";
    repeat("connection lost", path);
    EXPECT_EQ(failedKills, 0);
}

} // namespace
