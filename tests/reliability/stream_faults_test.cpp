// A result that breaks off while it streams, its server killed or a wait run out, ends
// the search as a failed statement: the count line shows -1 and, in the lines format, no
// line of the broken result is shown; the data formats may have written records already
// (each one whole) and exit 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>

#include "db/mysql.h"
#include "search/search_run.h"
#include "tests/reliability/private_server.h"
#include "tests/reliability/recording.h"
#include "tests/reliability/stall_server.h"
#include "tests/support/program_run.h"

using namespace reliability;

namespace {

const std::string Broken = "连接成功\n查询结果：-1 条\n";
const std::vector<std::string> Formats = {"lines", "tsv", "csv", "json"};

testsupport::RunSetup searchIn(const std::string& format, const std::string& socket) {
    testsupport::RunSetup setup;
    setup.args = {"--host",           "localhost",      "--user", "orv",
                  "--password-stdin", "--read-timeout", "1",      "--rows",
                  "2147483647",       "--format",       format};
    setup.input = "navlook-test\n";
    setup.env = {"MYSQL_UNIX_PORT=" + socket};
    setup.deadlineSeconds = 60;
    return setup;
}

// What a broken search may leave: the lines format nothing but its two lines, a data
// format its records so far, each whole, and the two lines on standard error; and then
// why, from the library's fetch.
void expectBroken(const std::string& format, const testsupport::RunResult& r) {
    EXPECT_TRUE(r.exited && !r.killed) << format;
    EXPECT_EQ(r.status, 1) << format;
    const std::string reason = "navlook-search: fetch: 2013 (HY000) Lost connection to server "
                               "during query\n";
    if (format == "lines") {
        EXPECT_EQ(r.out, Broken);
        EXPECT_EQ(r.err, reason);
        return;
    }
    EXPECT_EQ(r.err, Broken + reason) << format;
    EXPECT_TRUE(r.out.empty() || r.out.back() == '\n') << format << ": a record cut short";
}

// The log as a view that the server reads slowly (a millisecond a row), so that a
// search is still streaming when the test kills the server.
class ServerKilledMidStream : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server = std::make_unique<PrivateServer>("stream-faults"); }
    static void TearDownTestSuite() {
        mysql::FreeClientLibrary();
        server.reset();
    }
    // A server of its own for each search: a killed one starts again from scratch.
    static void startSlowLog() {
        server->start();
        server->sql("USE ie; RENAME TABLE ielog TO ielog_rows;"
                    "INSERT INTO ielog_rows (time, name, url, ip, mac) SELECT time, name, url, "
                    "ip, mac FROM ielog_rows, seq_1_to_500;"
                    "CREATE VIEW ielog AS SELECT * FROM ielog_rows WHERE SLEEP(0.001) = 0;");
        pointClientAt(server->socket());
    }
    // Kills the server once the search's statement has run on it for a moment.
    std::thread killWhenStreaming() {
        return std::thread([] {
            for (int i = 0; i < 2000; ++i) {
                const std::string running = server->sql(
                    "SELECT COUNT(*) FROM information_schema.processlist WHERE user = 'orv' "
                    "AND info LIKE 'select * from ielog%';");
                if (running.find('1') != std::string::npos) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            server->kill();
        });
    }
    static inline std::unique_ptr<PrivateServer> server;
};

TEST_F(ServerKilledMidStream, TheWindowsSearchShowsTheFailureLines) {
    startSlowLog();
    RecordingSink sink;
    TSearchRequest request = localRequest();
    request.RowLimitText = "2147483647";
    std::thread killer = killWhenStreaming();
    const TSearchOutcome outcome = RunSearch(request, sink, [](const std::string&) {});
    killer.join();
    EXPECT_EQ(sink.lines, (std::vector<std::string>{ConnectedLine, "查询结果：-1 条"}));
    EXPECT_EQ(outcome.failedStep, TSearchStep::rows);
}

TEST_F(ServerKilledMidStream, EachFormatEndsBrokenWithExit1) {
    const std::string folder = testsupport::makeTempFolder("navlook-stream-faults");
    for (const std::string& format : Formats) {
        startSlowLog();
        std::thread killer = killWhenStreaming();
        const testsupport::RunResult r =
            testsupport::runProgram("navlook-search", searchIn(format, server->socket()), folder);
        killer.join();
        expectBroken(format, r);
    }
    testsupport::removeFolder(folder);
}

// A listing the server has sent whole waits for a reader that comes late (a pager
// looked at after the search's deadline): the deadline is for the server, and every line
// arrives, none cut.
TEST(LateReader, TakesTheWholeListingAfterTheDeadline) {
    PrivateServer server("late-reader");
    server.sql("USE ie; INSERT INTO ielog (time, name, url, ip, mac) SELECT time, name, url, ip, "
               "mac FROM ielog, seq_1_to_999;"); // far more than a pipe holds
    const std::string folder = testsupport::makeTempFolder("navlook-late-reader");
    testsupport::RunSetup setup = searchIn("lines", server.socket());
    setup.args.insert(setup.args.end(), {"--search-timeout", "1"});
    setup.out = testsupport::Stream::lateReader;
    setup.lateReaderSeconds = 3;
    const testsupport::RunResult r = testsupport::runProgram("navlook-search", setup, folder);
    testsupport::removeFolder(folder);
    EXPECT_TRUE(r.exited && !r.killed);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 8000 + 2);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n', r.out.find('\n') + 1) + 1),
              "连接成功\n查询结果：8000 条\n");
    EXPECT_EQ(r.out.back(), '\n');
}

TEST(WaitRunsOutMidStream, EachFormatEndsBrokenWithExit1) {
    signal(SIGPIPE, SIG_IGN);
    const std::string folder = testsupport::makeTempFolder("navlook-stream-stall");
    for (const std::string& format : Formats) {
        StallServer server(Stall::midResult, folder + "/stall.sock");
        testsupport::RunSetup setup = searchIn(format, server.socket());
        setup.input = "pw\n";
        expectBroken(format, testsupport::runProgram("navlook-search", setup, folder));
    }
    testsupport::removeFolder(folder);
}

} // namespace
