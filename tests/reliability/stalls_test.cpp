// Every way a server or the network can fall silent ends a search with the lines that
// the failure table gives, within a bound set by the connect and read timeouts.
// The servers are our own stalling fakes, on a Unix socket reached as localhost, and on
// 127.0.0.1 inside a network namespace of the test's own for what needs TCP, where a
// host name of the test's own also stands for two addresses that never answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/reliability/stall_server.h"
#include "tests/support/program_run.h"

using namespace reliability;
using testsupport::RunSetup;

namespace {

// Small and different, so that the measured times show which wait ended a stall.
constexpr int ConnectTimeout = 1;
constexpr int ReadTimeout = 2;
// The whole search's bound, for the servers that keep it busy without falling silent.
constexpr int SearchTimeout = 3;
// "Ended, did not hang": far above any sum of them.
constexpr double LooseBoundSeconds = 40;
// navlook-search's address space for the server that sends rows without end: the
// search must end in its deadline or in the client library's own memory failure, never
// be killed.
constexpr unsigned long MemoryCap = 1ul << 30;

const std::string Failed = "连接失败\n查询结果：-1 条\n";
const std::string Rejected = "连接成功\n查询结果：-1 条\n";

std::string threeRows() {
    std::string lines = "连接成功\n查询结果：3 条\n";
    for (int i = 0; i < 3; ++i)
        lines += "日期：2007-03-15 23:00:00 - 机器名：PC-" + std::to_string(i) +
                 " - 网址：http://www.example.com/page/" + std::to_string(i) + "\n";
    return lines;
}

// Why the TCP cases cannot run here, or empty when they can.
std::string tcpProblem;
// A host name with two addresses, in the mount namespace's own /etc/hosts.
const std::string TwoAddressHost = "two-addresses.test";
// Why that name cannot be set up here, or empty when it can.
std::string twoAddressProblem;

bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A network namespace of the test's own, its loopback up, and nftables to drop packets.
void enterOwnNetwork() {
    if (unshare(CLONE_NEWNET) != 0) {
        tcpProblem = "no network namespace of our own (needs root or unshare -n)";
        return;
    }
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::snprintf(request.ifr_name, sizeof request.ifr_name, "lo");
    request.ifr_flags = IFF_UP | IFF_LOOPBACK | IFF_RUNNING;
    if (fd < 0 || ioctl(fd, SIOCSIFFLAGS, &request) != 0)
        tcpProblem = "cannot bring the loopback up";
    if (fd >= 0) close(fd);
    if (tcpProblem.empty() && !run("nft add table inet stall"))
        tcpProblem = "nft cannot add rules (nftables missing?)";
}

// A mount namespace of the test's own, in which /etc/hosts names TwoAddressHost with two
// addresses on the loopback's own network. Made before main, while the process still
// has one thread: a mount namespace cannot be entered later.
const bool TwoAddressHostNamed = [] {
    const std::string folder = testsupport::makeTempFolder("navlook-stalls-hosts");
    const std::string hosts = folder + "/hosts";
    std::ofstream(hosts) << "127.0.0.1 localhost\n10.77.0.2 " << TwoAddressHost << "\n10.77.0.3 "
                         << TwoAddressHost << "\n";
    const bool named = unshare(CLONE_NEWNS) == 0 &&
                       mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                       mount(hosts.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) == 0;
    // The bind mount keeps the file for as long as the process lives.
    unlink(hosts.c_str());
    rmdir(folder.c_str());
    return named;
}();

// Packets to TwoAddressHost's addresses are dropped, so that each connect waits for an
// answer that never comes.
void silenceTwoAddresses() {
    if (!tcpProblem.empty())
        twoAddressProblem = tcpProblem;
    else if (!TwoAddressHostNamed)
        twoAddressProblem = "no mount namespace of our own for /etc/hosts (needs root)";
    else if (!run("ip addr add 10.77.0.1/24 dev lo") ||
             !run("nft 'add chain inet stall out { type filter hook output priority 0; }'") ||
             !run("nft add rule inet stall out ip daddr 10.77.0.0/24 drop"))
        twoAddressProblem = "cannot route and drop 10.77.0.0/24 (iproute2, nftables)";
}

// Drops every packet to or from the port: a SYN never answered, a peer gone silently.
void dropPort(int port) {
    const std::string p = std::to_string(port);
    ASSERT_TRUE(run("nft 'add chain inet stall in { type filter hook input priority 0; }'"));
    ASSERT_TRUE(run("nft add rule inet stall in tcp dport " + p + " drop"));
    ASSERT_TRUE(run("nft add rule inet stall in tcp sport " + p + " drop"));
}

// The input chain's rules only: the output chain drops the two silent addresses throughout.
void flushRules() {
    run("nft flush chain inet stall in"), run("nft delete chain inet stall in");
}

// A failed search says why in one line (which wait ran out first is the timers' to say);
// one that counted says nothing.
void expectReasonOfStatus(const testsupport::RunResult& r) {
    if (r.status == 0) {
        EXPECT_EQ(r.err, "");
        return;
    }
    EXPECT_EQ(r.err.rfind("navlook-search: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.find(": 0 "), std::string::npos) << r.err;
}

struct StallCase {
    const char* label;
    Stall stall;
    bool overTcp;
    // twoAddresses: the host is TwoAddressHost, whose addresses drop every packet.
    enum { never, atConnect, atStatement, twoAddresses } drop;
    std::string out;
    int status;
};

class Stalls : public ::testing::TestWithParam<StallCase> {
  protected:
    static void SetUpTestSuite() {
        signal(SIGPIPE, SIG_IGN);
        enterOwnNetwork();
        folder = testsupport::makeTempFolder("navlook-stalls");
        silenceTwoAddresses();
    }
    static void TearDownTestSuite() { testsupport::removeFolder(folder); }
    void TearDown() override {
        if (tcpProblem.empty()) flushRules();
    }
    static inline std::string folder;
};

TEST_P(Stalls, EndWithTheFailureLines) {
    const StallCase& c = GetParam();
    if (c.overTcp && !tcpProblem.empty()) GTEST_SKIP() << tcpProblem;
    if (c.drop == StallCase::twoAddresses && !twoAddressProblem.empty())
        GTEST_SKIP() << twoAddressProblem;
    StallServer server(c.stall, c.overTcp ? "" : folder + "/stall.sock");
    RunSetup setup;
    setup.args = {"--user",
                  "orv",
                  "--password-stdin",
                  "--connect-timeout",
                  std::to_string(ConnectTimeout),
                  "--read-timeout",
                  std::to_string(ReadTimeout),
                  "--search-timeout",
                  std::to_string(SearchTimeout)};
    if (c.stall == Stall::endlessRows) setup.addressSpaceLimit = MemoryCap;
    if (c.overTcp) {
        const std::string host = c.drop == StallCase::twoAddresses ? TwoAddressHost : "127.0.0.1";
        setup.args.insert(setup.args.end(),
                          {"--host", host, "--port", std::to_string(server.port())});
        if (c.drop == StallCase::atConnect) dropPort(server.port());
        if (c.drop == StallCase::atStatement)
            server.onStatement([port = server.port()] { dropPort(port); });
    } else {
        setup.args.insert(setup.args.end(), {"--host", "localhost"});
        setup.env = {"MYSQL_UNIX_PORT=" + server.socket()};
    }
    setup.input = "pw\n";
    setup.deadlineSeconds = LooseBoundSeconds;

    const testsupport::RunResult r = testsupport::runProgram("navlook-search", setup, folder);
    std::printf("[ measured ] %s: %.2f s (connect %d s, read %d s, search %d s)\n", c.label,
                r.seconds, ConnectTimeout, ReadTimeout, SearchTimeout);
    EXPECT_FALSE(r.killed) << "still waiting after " << LooseBoundSeconds << " s";
    EXPECT_EQ(r.signal, 0) << "ended by a signal";
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, c.status);
    expectReasonOfStatus(r);
}

INSTANTIATE_TEST_SUITE_P(
    Server, Stalls,
    ::testing::Values(
        StallCase{"no greeting", Stall::noGreeting, false, StallCase::never, Failed, 1},
        StallCase{"silence after the login", Stall::afterLogin, false, StallCase::never, Failed, 1},
        StallCase{"stall in the middle of a large result", Stall::midResult, false,
                  StallCase::never, Rejected, 1},
        StallCase{"no answer to the closing ping", Stall::atClosingPing, false, StallCase::never,
                  threeRows(), 0},
        StallCase{"SYN dropped", Stall::none, true, StallCase::atConnect, Failed, 1},
        // The library connects the second address without a wait of its own.
        StallCase{"a host name whose two addresses drop the SYN", Stall::none, true,
                  StallCase::twoAddresses, Failed, 1},
        StallCase{"peer gone silently at the statement", Stall::none, true, StallCase::atStatement,
                  Rejected, 1},
        StallCase{"silence after the login, over TCP", Stall::afterLogin, true, StallCase::never,
                  Failed, 1},
        StallCase{"no answer to the closing ping, over TCP", Stall::atClosingPing, true,
                  StallCase::never, threeRows(), 0},
        StallCase{"an OK packet in answer to the select", Stall::okToSelect, false,
                  StallCase::never, Rejected, 1},
        StallCase{"a greeting dripped", Stall::drippedGreeting, false, StallCase::never, Failed, 1},
        StallCase{"a greeting dripped, over TCP", Stall::drippedGreeting, true, StallCase::never,
                  Failed, 1},
        StallCase{"rows dripped a byte a second", Stall::drippedRows, false, StallCase::never,
                  Rejected, 1},
        StallCase{"rows dripped a byte a second, over TCP", Stall::drippedRows, true,
                  StallCase::never, Rejected, 1},
        StallCase{"rows without end", Stall::endlessRows, false, StallCase::never, Rejected, 1}),
    [](const auto& info) {
        std::string name;
        for (const char* p = info.param.label; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

} // namespace

namespace {

class StallSearch : public Stalls {};

// A search killed during a long wait (a user giving up on it) has still written what it
// had: the connect line before the statement's wait, the listing before the closing pings.
TEST_F(StallSearch, KilledDuringAWaitKeepsTheLinesWrittenBeforeIt) {
    const std::vector<std::pair<Stall, std::string>> cases = {
        {Stall::midResult, "连接成功\n"},
        {Stall::atClosingPing, threeRows()},
    };
    for (const auto& [stall, out] : cases) {
        StallServer server(stall, folder + "/stall.sock");
        RunSetup setup;
        setup.args = {"--host",           "localhost",      "--user", "orv",
                      "--password-stdin", "--read-timeout", "300"};
        setup.env = {"MYSQL_UNIX_PORT=" + server.socket()};
        setup.input = "pw\n";
        setup.deadlineSeconds = 3;
        const testsupport::RunResult r = testsupport::runProgram("navlook-search", setup, folder);
        EXPECT_TRUE(r.killed) << out << "the stall did not last";
        EXPECT_EQ(r.out, out);
    }
}

// --verbose names the deadline as the reason, after what the library said (the deadline
// comes from the settings file too), and a select answered without a result set.
TEST_F(StallSearch, VerboseNamesTheReason) {
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "/navlook'").c_str()), 0);
    std::FILE* file = std::fopen((folder + "/navlook/navlook.conf").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("[connection]\nsearch_timeout=2\n", file);
    std::fclose(file);
    const std::vector<std::pair<Stall, std::string>> cases = {
        {Stall::drippedGreeting, Failed},
        {Stall::drippedRows, Rejected},
        {Stall::okToSelect, Rejected},
    };
    for (const auto& [stall, out] : cases) {
        StallServer server(stall, folder + "/stall.sock");
        RunSetup setup;
        setup.args = {"--host", "localhost", "--user", "orv", "--password-stdin", "--verbose"};
        setup.env = {"MYSQL_UNIX_PORT=" + server.socket()};
        setup.input = "pw\n";
        setup.deadlineSeconds = LooseBoundSeconds;
        const testsupport::RunResult r = testsupport::runProgram("navlook-search", setup, folder);
        EXPECT_FALSE(r.killed);
        EXPECT_EQ(r.out, out);
        const std::string reason =
            stall == Stall::okToSelect
                ? "\nnavlook-search: query: the server answered the select without a result set "
                  "(12345 rows affected)\n"
                : "\nnavlook-search: deadline: the search took longer than its search_timeout of "
                  "2 s; its connection was cut\n";
        EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
    }
    std::remove((folder + "/navlook/navlook.conf").c_str());
}

// The waits come from the settings file as well as from the command line.
TEST_F(StallSearch, WaitsComeFromTheSettingsFileToo) {
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "/navlook'").c_str()), 0);
    std::FILE* file = std::fopen((folder + "/navlook/navlook.conf").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("[connection]\nconnect_timeout=1\nread_timeout=1\n", file);
    std::fclose(file);
    for (const Stall stall : {Stall::noGreeting, Stall::atClosingPing}) {
        StallServer server(stall, folder + "/stall.sock");
        RunSetup setup;
        setup.args = {"--host", "localhost", "--user", "orv", "--password-stdin"};
        setup.env = {"MYSQL_UNIX_PORT=" + server.socket()};
        setup.input = "pw\n";
        setup.deadlineSeconds = LooseBoundSeconds;
        const testsupport::RunResult r = testsupport::runProgram("navlook-search", setup, folder);
        EXPECT_FALSE(r.killed);
        EXPECT_EQ(r.out, stall == Stall::noGreeting ? Failed : threeRows());
        expectReasonOfStatus(r);
    }
    std::remove((folder + "/navlook/navlook.conf").c_str());
}

} // namespace

namespace {

class HostileLogin : public Stalls {};

// A server may ask the client to log in again by a method that hands it the password in
// clear ("mysql_clear_password") or that asks the terminal for it ("dialog", which would
// write its prompt into the output and read the caller's standard input). The session
// allows only the methods that never send the password itself: such a server gets
// nothing and the search fails at once.
TEST_F(HostileLogin, GetsNoPasswordWhateverMethodItAsksFor) {
    for (const std::string method : {"mysql_clear_password", "dialog"}) {
        StallServer server(Stall::none, folder + "/stall.sock");
        server.switchLoginTo(method);
        RunSetup setup;
        setup.args = {"--host", "localhost", "--user", "orv", "--password-stdin"};
        setup.env = {"MYSQL_UNIX_PORT=" + server.socket()};
        setup.input = "SECRET-PW\nnext line of the caller's\n";
        setup.deadlineSeconds = LooseBoundSeconds;
        const testsupport::RunResult r = testsupport::runProgram("navlook-search", setup, folder);
        EXPECT_FALSE(r.killed) << method;
        EXPECT_EQ(r.out, Failed) << method;
        EXPECT_EQ(r.status, 1) << method;
        EXPECT_EQ(server.loginAnswers().find("SECRET-PW"), std::string::npos) << method;
        EXPECT_EQ(server.loginAnswers().find("next line"), std::string::npos) << method;
    }
}

} // namespace
