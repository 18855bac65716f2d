// Why a search failed, on standard error without --verbose: one line for each class of
// failure, in every format and with -q, and never the same thing twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/reliability/stall_server.h"
#include "tests/support/program_run.h"
#include "tests/support/test_server.h"

extern char** environ;

using testsupport::testServer;

namespace {

struct SearchRun {
    int status = -1;
    std::string out, err;
    std::string problem; // why the program could not be run as asked; empty when it ran
};

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Where the search runs: its standard output, a network of its own.
struct Place {
    std::string output;      // a file for standard output; empty: the run's own
    bool ownNetwork = false; // a network namespace with nothing in it, not even a resolver
    std::vector<std::string> env = {};
    std::string input = "navlook-test\n"; // the password line
};
const Place Here = {.output = "", .ownNetwork = false, .env = {}, .input = "navlook-test\n"};

// navlook-search with a home of its own, the password line on standard input, and the
// place's output and network. In a network namespace of its own a name lookup cannot
// leave the machine: there is no route to any resolver, and the loopback stays down.
SearchRun runSearch(const std::string& home, const std::vector<std::string>& args,
                    const Place& place) {
    const std::string program = std::string(std::getenv("NAVLOOK_BIN_DIR")) + "/navlook-search";
    const std::string in = home + "/in", out = home + "/out", err = home + "/err";
    std::ofstream(in) << place.input;
    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('=') + 1);
        const bool replaced =
            std::any_of(place.env.begin(), place.env.end(),
                        [&name](const std::string& set) { return set.starts_with(name); });
        if (!replaced && name != "DBUS_SESSION_BUS_ADDRESS=" && name != "HOME=" &&
            !name.starts_with("XDG_"))
            envStrings.push_back(entry);
    }
    envStrings.insert(envStrings.end(), {"HOME=" + home, "XDG_CONFIG_HOME=" + home});
    envStrings.insert(envStrings.end(), place.env.begin(), place.env.end());
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (std::string& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string output = place.output.empty() ? out : place.output;

    SearchRun run;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        run.problem = "no pipe";
        return run;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // As root a network namespace alone; otherwise within a user namespace of its own.
        if (place.ownNetwork && unshare(CLONE_NEWNET) != 0 &&
            unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
            const char* why = "no network namespace of its own";
            [[maybe_unused]] const ssize_t told = write(report[1], why, std::strlen(why));
            _exit(127);
        }
        const int inFd = open(in.c_str(), O_RDONLY);
        const int outFd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (inFd < 0 || outFd < 0 || errFd < 0 || dup2(inFd, 0) < 0 || dup2(outFd, 1) < 0 ||
            dup2(errFd, 2) < 0)
            _exit(126);
        setsid(); // no terminal to ask
        execve(program.c_str(), argv.data(), envp.data());
        _exit(126);
    }
    close(report[1]);
    char why[128] = {};
    const ssize_t told = read(report[0], why, sizeof why - 1);
    close(report[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (told > 0) run.problem = why;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = place.output.empty() ? readFile(out) : "";
    run.err = readFile(err);
    return run;
}

// A port bound and never listening: a connection there is refused at once, and no other
// server can take the port while the search runs.
class RefusingPort {
  public:
    RefusingPort() {
        FFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(FFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        getsockname(FFd, reinterpret_cast<sockaddr*>(&address), &size);
        FPort = ntohs(address.sin_port);
    }
    ~RefusingPort() { close(FFd); }
    int port() const { return FPort; }

  private:
    int FFd = -1;
    int FPort = 0;
};

struct ReasonCase {
    const char* label;
    std::vector<std::string> args;
    Place place;
    // The reason line as it starts; whole when it ends in a line end.
    std::string reason;
};

class FailureReasons : public ::testing::Test {
  protected:
    void SetUp() override { FHome = testsupport::makeTempFolder("navlook-reasons"); }
    void TearDown() override { testsupport::removeFolder(FHome); }
    std::string FHome;
};

// The formats, each as a script would run it: the lines, quiet records, and records with
// the connect and count lines before the reason.
const std::vector<std::vector<std::string>> Formats = {
    {}, {"--format", "tsv", "-q"}, {"--format", "csv"}, {"--format", "json", "-q"}};

TEST_F(FailureReasons, EachClassSaysWhyInOneLineWithoutVerbose) {
    const reliability::StallServer dripping(reliability::Stall::drippedRows, FHome + "/stall.sock");
    const RefusingPort refusing;
    const std::string tcp = std::to_string(testServer().port);
    const std::vector<std::string> login = {"--user", "orv", "--password-stdin"};
    const auto with = [&login](std::vector<std::string> more) {
        more.insert(more.begin(), login.begin(), login.end());
        return more;
    };
    const std::vector<ReasonCase> cases = {
        {"a wrong password",
         {"--user", "orv", "--password-stdin", "--host", "localhost"},
         {.output = "", .ownNetwork = false, .env = {}, .input = "wrong\n"},
         "navlook-search: connect: 1045 (28000) Access denied for user 'orv'@'localhost' (using "
         "password: YES)\n"},
        {"a refused port", with({"--host", "127.0.0.1", "--port", std::to_string(refusing.port())}),
         Here, "navlook-search: connect: 2002 (HY000) Can't connect to server on '127.0.0.1' ("},
        {"an unknown host",
         with({"--host", "nohost.invalid", "--connect-timeout", "1"}),
         {.output = "", .ownNetwork = true, .env = {}, .input = "navlook-test\n"},
         "navlook-search: connect: 2005 (HY000) Unknown server host 'nohost.invalid' ("},
        {"TLS asked of a server without it",
         with({"--host", "127.0.0.1", "--port", tcp, "--tls", "required"}), Here,
         "navlook-search: connect: 2026 (HY000) TLS/SSL error: SSL is required, but the server "
         "does not support it\n"},
        {"a full disk",
         with({"--host", "localhost", "--name", "LAB"}),
         {.output = "/dev/full", .ownNetwork = false, .env = {}, .input = "navlook-test\n"},
         "navlook-search: cannot write standard output\n"},
        // The library's word for the cut is a lost connection; the reason is the deadline.
        {"the deadline",
         with({"--host", "localhost", "--search-timeout", "2"}),
         {.output = "",
          .ownNetwork = false,
          .env = {"MYSQL_UNIX_PORT=" + dripping.socket()},
          .input = "navlook-test\n"},
         "navlook-search: deadline: the search took longer than its search_timeout of 2 s; its "
         "connection was cut\n"},
        {"a value that big5 cannot hold",
         with({"--host", "localhost", "--charset", "big5", "--name", "PC-\U0001F600"}), Here,
         "navlook-search: charset: the character set big5 cannot hold every character of the "
         "value 'PC-\U0001F600'; it is not sent\n"},
        {"a value that cp932 cannot hold",
         with({"--host", "localhost", "--charset", "cp932", "--url", "\u20AC"}), Here,
         "navlook-search: charset: the character set cp932 cannot hold every character of the "
         "value '\u20AC'; it is not sent\n"},
    };
    for (const ReasonCase& c : cases) {
        for (const std::vector<std::string>& format : Formats) {
            std::vector<std::string> args = c.args;
            args.insert(args.end(), format.begin(), format.end());
            const std::string label = c.label + std::string(format.empty() ? "" : " ") +
                                      (format.empty() ? "" : format[1]);
            const SearchRun r = runSearch(FHome, args, c.place);
            if (!r.problem.empty()) {
                std::printf("[  SKIPPED ] %s: %s\n", label.c_str(), r.problem.c_str());
                continue;
            }
            EXPECT_EQ(r.status, 1) << label << ": " << r.err;
            // The reason is the last line of standard error, and the only one of the
            // program's own: the others are the connect and count lines of the records.
            std::vector<std::string> lines;
            std::istringstream text(r.err);
            for (std::string line; std::getline(text, line);)
                lines.push_back(line + "\n");
            ASSERT_FALSE(lines.empty()) << label;
            const std::string& last = lines.back();
            if (c.reason.ends_with('\n')) {
                EXPECT_EQ(last, c.reason) << label << ": " << r.err;
            } else {
                EXPECT_EQ(last.substr(0, c.reason.size()), c.reason) << label << ": " << r.err;
            }
            const bool quiet = std::find(format.begin(), format.end(), "-q") != format.end();
            const std::vector<std::string> others(lines.begin(), lines.end() - 1);
            for (const std::string& other : others) {
                EXPECT_TRUE(!format.empty() && !quiet &&
                            (other.starts_with("连接") || other.starts_with("查询结果：")))
                    << label << ": a line besides the reason: " << r.err;
            }
            for (const char* misleading : {"deadline: 0", "--verbose tells why",
                                           "the statement failed", "the connection failed"}) {
                EXPECT_EQ(r.err.find(misleading), std::string::npos) << label << ": " << r.err;
            }
            if (std::string(c.label) == "the deadline") {
                EXPECT_EQ(r.err.find("TLS/SSL"), std::string::npos) << r.err;
            }
        }
    }
}

// With --verbose the library line and what the session saw come first, and the reason is
// still said once: the diagnostic that is the reason is not repeated after the search.
// MYSQL_PWD holds the right password here, and the search still fails to log in: it is
// not read, and standard error says so before the reason.
TEST_F(FailureReasons, MysqlPwdIsNamedAndNotRead) {
    const SearchRun r = runSearch(
        FHome, {"--user", "orv", "--host", "localhost", "--no-defaults"},
        {.output = "", .ownNetwork = false, .env = {"MYSQL_PWD=navlook-test"}, .input = ""});
    ASSERT_EQ(r.problem, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("navlook-search: MYSQL_PWD is set and is not read; give the "
                                  "password with -p, --password-stdin, the keyring or an option "
                                  "file\n"))
        << r.err;
    EXPECT_TRUE(r.err.ends_with("(using password: NO)\n")) << r.err;
}

TEST_F(FailureReasons, VerboseSaysTheReasonOnce) {
    const SearchRun r =
        runSearch(FHome,
                  {"--user", "orv", "--password-stdin", "--host", "localhost", "--format", "tsv",
                   "-q", "--verbose", "--charset", "big5", "--name", "\U0001F600"},
                  Here);
    ASSERT_EQ(r.problem, "");
    EXPECT_EQ(r.status, 1);
    const std::string reason = "navlook-search: charset: the character set big5 cannot hold every "
                               "character of the value '\U0001F600'; it is not sent\n";
    EXPECT_TRUE(r.err.starts_with("navlook-search: client library ")) << r.err;
    EXPECT_NE(r.err.find("\nnavlook-search: socket: the local socket "), std::string::npos)
        << r.err;
    EXPECT_TRUE(r.err.ends_with("\n" + reason)) << r.err;
    EXPECT_EQ(r.err.find(reason), r.err.rfind(reason)) << r.err;
}

} // namespace
