// The built navlook-search against the test server: standard output, standard error and
// the exit status, as a script sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/test_server.h"

extern char** environ;

using testsupport::adminCount;
using testsupport::adminSql;
using testsupport::testServer;

namespace {

struct TRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class NavlookSearch : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char dir[] = "/tmp/navlook-cli-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        Dir = dir;
        adminSql("DROP USER IF EXISTS 'navlook_one_column'@'localhost';"
                 "CREATE USER 'navlook_one_column'@'localhost' IDENTIFIED BY 'one-column';"
                 "GRANT SELECT (id) ON ie.ielog TO 'navlook_one_column'@'localhost';");
    }
    static void TearDownTestSuite() {
        adminSql("DROP USER IF EXISTS 'navlook_one_column'@'localhost';");
        std::system(("rm -rf '" + Dir + "'").c_str());
    }

    // Runs the program with stdin as input. With merged, standard error goes into the
    // same file as standard output, to show how the two interleave.
    static TRun run(const std::vector<std::string>& args, const std::string& input = "",
                    bool merged = false) {
        const char* binDir = std::getenv("NAVLOOK_BIN_DIR");
        EXPECT_NE(binDir, nullptr);
        const std::string program = std::string(binDir ? binDir : ".") + "/navlook-search";
        const std::string in = Dir + "/in", out = Dir + "/out", err = Dir + "/err";
        std::ofstream(in, std::ios::binary) << input;

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, Output.empty() ? out.c_str() : Output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (merged)
            posix_spawn_file_actions_adddup2(&files, 1, 2);
        else
            posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

        std::vector<std::string> argStrings{program};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : argStrings) argv.push_back(a.data());
        argv.push_back(nullptr);

        // No settings of the user's, no desktop keyring: the program's own defaults.
        std::vector<std::string> envStrings;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            if (entry.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0 && entry.rfind("XDG_CONFIG_HOME=", 0) != 0 &&
                entry.rfind("HOME=", 0) != 0)
                envStrings.push_back(entry);
        }
        envStrings.push_back("XDG_CONFIG_HOME=" + Dir);
        envStrings.push_back("HOME=" + Dir);
        std::vector<char*> envp;
        for (std::string& e : envStrings) envp.push_back(e.data());
        envp.push_back(nullptr);

        TRun result;
        pid_t pid;
        int spawned = posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&files);
        EXPECT_EQ(spawned, 0) << program;
        if (spawned != 0) return result;
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status)) << "ended by a signal";
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = readFile(out);
        result.err = merged ? "" : readFile(err);
        return result;
    }

    static inline std::string Dir;
    static inline std::string Output; // standard output's file when not the test's own
};

const std::string Password = "navlook-test\n";
const std::vector<std::string> Login = {"--host", "localhost", "--user", "orv", "--password-stdin"};

std::vector<std::string> login(std::vector<std::string> more) {
    std::vector<std::string> args = Login;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

const std::string LabLine =
    "日期：2007-03-17 10:30:00 - 机器名：LAB-7 - 网址：https://example.net/search?q=100%25\n";
const std::string ThreeRows =
    "日期：2007-03-15 23:00:00 - 机器名：PC-A01 - 网址：http://www.example.com/index.html\n"
    "日期：2007-03-16 08:15:30 - 机器名：PC-A02 - 网址：http://news.example.org/today\n"
    "日期：2007-03-17 12:00:00 - 机器名：PC-A01 - 网址：http://www.example.com/about\n";

struct TCliCase {
    const char* label;
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out;
    std::string err;
};

const std::vector<TCliCase>& cliCases() {
    static const std::vector<TCliCase> cases = {
        {"rows found", login({"--name", "LAB"}), Password, 0, "连接成功\n查询结果：1 条\n" + LabLine, ""},
        {"empty result", login({"--name", "no such machine", "--rows", "abc"}), Password, 0,
         "连接成功\n查询结果：0 条\n", ""},
        {"row limit, option=value form", login({"--name=PC-A", "--rows=2"}), Password, 0,
         "连接成功\n查询结果：3 条\n" + ThreeRows.substr(0, ThreeRows.rfind("日期")), ""},
        {"password line ending in CRLF", login({"--name", "LAB"}), "navlook-test\r\nmore\n", 0,
         "连接成功\n查询结果：1 条\n" + LabLine, ""},
        {"host and user from the defaults", {"--password-stdin", "--name", "LAB"}, Password, 0,
         "连接成功\n查询结果：1 条\n" + LabLine, ""},
        {"advanced lines",
         login({"--advanced", "--ip", "192.168.2", "--mac", "EE", "--time", ">20070317000000"}), Password, 0,
         "连接成功\n查询结果：1 条\n日期：2007-03-17 10:30:00 - 机器名：LAB-7 - IP地址：192.168.2.7 - "
         "MAC地址：AA-BB-CC-DD-EE-07 - 网址：https://example.net/search?q=100%25\n",
         ""},
        {"rejected time filter: the notice on standard error", login({"--time", "2007", "--name", "PC-A"}),
         Password, 0, "连接成功\n查询结果：3 条\n" + ThreeRows, "输入有误，请看说明\n"},
        {"login refused", login({"--name", "LAB"}), "wrong\n", 1, "连接失败\n查询结果：-1 条\n", ""},
        {"no password given: the empty default", {"--name", "LAB"}, "", 1, "连接失败\n查询结果：-1 条\n", ""},
        {"statement refused: count -1",
         {"--user", "navlook_one_column", "--password-stdin", "--rows", "abc"}, "one-column\n", 1,
         "连接成功\n查询结果：-1 条\n", ""},
        {"client library file missing", login({"--library", "/nonexistent/libmariadb.so.3"}), Password, 1,
         "连接失败\n查询结果：-1 条\n", ""},
        {"row limit of letters", login({"--name", "PC-A", "--rows", "abc"}), Password, 2,
         "连接成功\n查询结果：3 条\n", "'abc' is not a valid integer value.\n"},
        {"row limit with a trailing blank", login({"--name", "PC-A", "--rows", "2 "}), Password, 2,
         "连接成功\n查询结果：3 条\n", "'2 ' is not a valid integer value.\n"},
        {"unknown option", {"--password", "x"}, "", 2, "",
         "navlook-search: unknown option --password\nTry 'navlook-search --help'.\n"},
        {"option without its value", {"--name"}, "", 2, "",
         "navlook-search: option --name needs a value\nTry 'navlook-search --help'.\n"},
        {"version", {"--version"}, "", 0, "navlook-search " NAVLOOK_VERSION "\n", ""},
    };
    return cases;
}

} // namespace

TEST_F(NavlookSearch, OutputErrorsAndExitStatus) {
    for (const TCliCase& c : cliCases()) {
        const TRun r = run(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << c.label;
        EXPECT_EQ(r.out, c.out) << c.label;
        EXPECT_EQ(r.err, c.err) << c.label;
    }
}

// In a legacy character set a filter counts what the server itself holds, or -1: never
// what some other character matches. iconv's cp932 sends ¥ as 0x5C, which the server
// reads as a backslash, the LIKE escape: "¥1" would then match every name with a 1.
TEST_F(NavlookSearch, ALegacyCharsetCountsWhatTheServerHoldsOrNothing) {
    adminSql("INSERT INTO ie.ielog (time, name, url) VALUES ('2007-03-21 00:00:00', 'PC-¥1', ''),"
             " ('2007-03-21 00:00:00', '端末-１', '');");
    struct TCase {
        const char* name;
        std::vector<std::string> outs; // the count lines that hold
    };
    const std::vector<TCase> cases = {
        {"¥1", {"查询结果：" + std::to_string(adminCount("SELECT COUNT(*) FROM ie.ielog WHERE name LIKE '%¥1%'")) + " 条",
                "查询结果：-1 条"}},
        {"端末", {"查询结果：1 条"}},
    };
    for (const TCase& c : cases) {
        const TRun r = run(login({"--charset", "cp932", "--name", c.name}), Password);
        const std::string countLine = r.out.substr(0, r.out.find('\n', r.out.find('\n') + 1));
        EXPECT_NE(std::find(c.outs.begin(), c.outs.end(), countLine.substr(countLine.find('\n') + 1)),
                  c.outs.end())
            << c.name << ": " << r.out;
    }
    adminSql("DELETE FROM ie.ielog WHERE time = '2007-03-21 00:00:00';");
}

TEST_F(NavlookSearch, NoticeAndErrorInterleaveWithTheLinesInTheSearchsOrder) {
    EXPECT_EQ(run(login({"--time", "<", "--name", "PC-A", "--rows", "abc"}), Password, true).out,
              "连接成功\n输入有误，请看说明\n查询结果：3 条\n'abc' is not a valid integer value.\n");
    TRun failed = run(login({"--time", "> 1"}), "wrong\n", true);
    EXPECT_EQ(failed.out, "连接失败\n输入有误，请看说明\n查询结果：-1 条\n");
    EXPECT_EQ(failed.status, 1);
}

TEST_F(NavlookSearch, HelpNamesEveryOptionAndTheExitStatus) {
    const TRun r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    for (const char* option : {"--host", "--user", "--password-stdin", "--rows", "--time", "--name", "--url",
                               "--ip", "--mac", "--advanced", "--port", "--socket", "--connect-timeout",
                               "--read-timeout", "--tls", "--tls-ca", "--server-public-key", "--charset",
                               "--format", "--verbose",
                               "--library", "--help", "--version", "U+FFFD", "Exit status"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST_F(NavlookSearch, ListsEveryRowOfALongResult) {
    // Enough lines to pass through the output buffer several times over.
    const std::string removeRows = "delete from ie.ielog where time = '1998-08-08 08:08:08';";
    adminSql(removeRows +
             "insert into ie.ielog (time, name, url, ip, mac) select '1998-08-08 08:08:08', "
             "concat('CLI-', seq), repeat('u', 200), '10.1.1.1', '00-00' from ie.seq_1_to_30000;");
    const TRun r = run(login({"--time", "<19990101000000", "--rows", "30000"}), Password);
    adminSql(removeRows);
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.out.rfind("连接成功\n查询结果：30000 条\n", 0), 0u);
    std::size_t lines = 0;
    for (char c : r.out) lines += c == '\n';
    EXPECT_EQ(lines, 30002u);
    EXPECT_NE(r.out.find("机器名：CLI-30000 - 网址：" + std::string(200, 'u') + "\n"), std::string::npos);
}

TEST_F(NavlookSearch, LinesThatCannotBeWrittenAreNoResult) {
    Output = "/dev/full";
    const TRun r = run(login({"--name", "LAB"}), Password);
    Output.clear();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "navlook-search: cannot write standard output\n");
}

TEST_F(NavlookSearch, HostAndUserFromTheSettingsFile) {
    std::system(("mkdir -p '" + Dir + "/navlook'").c_str());
    std::ofstream(Dir + "/navlook/navlook.conf") << "[connection]\nhost=localhost\nuser=navlook_one_column\n";
    const TRun fromSettings = run({"--password-stdin"}, "one-column\n");
    const TRun commandLineFirst = run({"--user", "orv", "--password-stdin", "--name", "LAB"}, Password);
    std::remove((Dir + "/navlook/navlook.conf").c_str());
    // That user may log in but not read the rows: the refused statement shows who it was.
    EXPECT_EQ(fromSettings.out, "连接成功\n查询结果：-1 条\n");
    EXPECT_EQ(fromSettings.status, 1);
    EXPECT_EQ(commandLineFirst.out, "连接成功\n查询结果：1 条\n" + LabLine);
}
