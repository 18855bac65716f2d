// A search over TLS whose reads wait: another connection holds a lock on the table, so
// the server answers the select only when it lets go. The search then counts what the
// server holds, unless the whole-search deadline passes first, in navlook-search and in
// the search run that the window uses.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "db/mysql.h"
#include "search/search_run.h"
#include "tests/reliability/certificates.h"
#include "tests/reliability/private_server.h"
#include "tests/support/program_run.h"
#include "tests/support/test_server.h"

using namespace reliability;

namespace {

const std::string CertDir = privateServersFolder() + "/tls-slow-certificates";
// "Ended, did not hang", far above every wait here.
constexpr double LooseBoundSeconds = 60;

std::string file(const std::string& name) {
    return CertDir + "/" + name;
}

struct SlowReadCase {
    const char* what;
    double lockSeconds;
    unsigned int searchTimeout;
    const char* countLine;
};

// With a lock of 1.5 seconds a deadline of 600 is not reached and 0 sets none, so both count the 8
// rows. A deadline of 1 passes inside the lock of 6, and the count line then shows -1.
const SlowReadCase Cases[] = {
    {"no deadline", 1.5, 0, "查询结果：8 条"},
    {"the default deadline", 1.5, 600, "查询结果：8 条"},
    {"a deadline before the lock ends", 6, 1, "查询结果：-1 条"},
};

class CollectingSink : public TLineListing {
  public:
    void Add(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

class TlsSlowReads : public ::testing::TestWithParam<SlowReadCase> {
  protected:
    static void SetUpTestSuite() {
        certificates = std::make_unique<Certificates>(CertDir);
        certificates->makeCa("ca");
        certificates->makeCertificate("server", "ca", "IP:127.0.0.1,DNS:localhost");
        server = std::make_unique<PrivateServer>(
            "tls-slow", "--ssl-cert=" + file("server.pem") + " --ssl-key=" + file("server.key"));
    }
    static void TearDownTestSuite() {
        mysql::FreeClientLibrary();
        server.reset();
        certificates.reset();
    }
    void SetUp() override { mysql::LoadClientLibrary(testsupport::defaultClientLibrary()); }

    // Holds a write lock on the table from another connection for the given time, from
    // before this returns.
    static std::thread holdLock(double seconds) {
        std::thread holder([seconds] {
            server->sql("LOCK TABLES ie.ielog WRITE; DO SLEEP(" + std::to_string(seconds) +
                        "); UNLOCK TABLES;");
        });
        const auto start = std::chrono::steady_clock::now();
        // The sleep starts only once LOCK TABLES is granted, so a session in state 'User sleep'
        // means that the lock is held. The count reads 0 until then, hence the search for a 1.
        // After 20 seconds the loop gives up and the thread is returned anyway.
        while (server->sql("SELECT COUNT(*) FROM information_schema.processlist "
                           "WHERE state = 'User sleep';")
                       .find('1') == std::string::npos &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
            usleep(20'000);
        // The caller must join it: destroying a std::thread that is still joinable ends the
        // program.
        return holder;
    }

    static inline std::unique_ptr<Certificates> certificates;
    static inline std::unique_ptr<PrivateServer> server;
};

TEST_P(TlsSlowReads, NavlookSearchCountsWhatTheServerHolds) {
    const SlowReadCase& c = GetParam();
    const std::string home = testsupport::makeTempFolder("navlook-tls-slow");
    testsupport::RunSetup setup;
    setup.args = {"--no-defaults",
                  "-h",
                  "127.0.0.1",
                  "-P",
                  std::to_string(server->port()),
                  "-u",
                  "orv",
                  "--password-stdin",
                  "--rows",
                  "0",
                  "--tls",
                  "required",
                  "--search-timeout",
                  std::to_string(c.searchTimeout)};
    setup.input = "navlook-test\n";
    std::thread holder = holdLock(c.lockSeconds);
    const testsupport::RunResult run = testsupport::runProgram("navlook-search", setup, home);
    holder.join();
    testsupport::removeFolder(home);
    EXPECT_TRUE(run.exited) << run.err;
    EXPECT_LT(run.seconds, LooseBoundSeconds);
    EXPECT_EQ(run.out, "连接成功\n" + std::string(c.countLine) + "\n") << run.err;
    // Only the deadline cuts the connection, and then it is the reason, not the TLS error
    // that the library meets on the socket it shuts.
    const bool cut = c.searchTimeout != 0 && c.searchTimeout < c.lockSeconds;
    EXPECT_EQ(run.err, cut ? "navlook-search: deadline: the search took longer than its "
                             "search_timeout of " +
                                 std::to_string(c.searchTimeout) + " s; its connection was cut\n"
                           : "");
}

TEST_P(TlsSlowReads, RunSearchCountsWhatTheServerHolds) {
    const SlowReadCase& c = GetParam();
    TSearchRequest request;
    request.Host = "127.0.0.1";
    request.User = "orv";
    request.Password = "navlook-test";
    request.RowLimitText = std::string("0"); // moved in: gcc 12 wrongly sees an overlap
                                             // (-Wrestrict) when this literal is copied in
    TConnectionOptions options;
    options.port = server->port();
    options.tls = TTlsMode::required;
    options.searchTimeout = c.searchTimeout;
    std::vector<std::string> told;
    CollectingSink sink;
    std::thread holder = holdLock(c.lockSeconds);
    const auto start = std::chrono::steady_clock::now();
    const TSearchOutcome outcome = RunSearch(
        request, options, sink, [](const std::string&) {},
        [&told](std::string_view, unsigned int number, std::string_view text) {
            told.push_back(std::to_string(number) + " " + std::string(text));
        });
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    holder.join();
    EXPECT_LT(seconds, LooseBoundSeconds);
    EXPECT_TRUE(outcome.connected);
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"连接成功", c.countLine}))
        << (told.empty() ? "" : told.front());
}

// The index names each case, as gtest allows no spaces in a test name and the labels have them:
// suffix 2 is the short deadline.
INSTANTIATE_TEST_SUITE_P(Cases, TlsSlowReads, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::to_string(info.index); });

} // namespace
