// The built navlook-search against the test server: standard output, standard error and
// the exit status, as a script sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli/search_options.h"
#include "platform/wall_clock.h"
#include "search/search_query.h"
#include "tests/support/program_run.h"
#include "tests/support/test_server.h"

// Spawns a separately built command line program and compares its output and exit status with
// expected text. A fixture makes one scratch folder and one database user of little access for the
// whole suite; its run() feeds input from a file and returns the collected output. Tables hold
// arguments, input and expected results, and test loops walk through them. The scratch folder
// doubles as the program's home and static switches shape the next run, so a test puts back what
// it sets or writes. Rows added to the shared table are deleted again, because other expectations
// count exact rows.
extern char** environ;

using testsupport::adminCount;
using testsupport::adminSql;
using testsupport::testServer;

namespace {

// What one run left behind. status keeps -1 when the program could not be started or was ended by
// a signal, a value that no real exit status (0 to 255) can equal, so such a run cannot pass for
// an expected one.
struct ProgramOutput {
    int status = -1;
    std::string out;
    std::string err;
};

// Reads in binary, so that "\r\n" in CSV output and the UTF-8 bytes are compared exactly as they
// were written. A file that cannot be opened reads as an empty string, not as an error.
std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class NavlookSearch : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        Dir = testsupport::makeTempFolder("navlook-cli");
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
    static ProgramOutput run(const std::vector<std::string>& args, const std::string& input = "",
                             bool merged = false) {
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning ProgramOutput cannot do. The fallback to "." keeps the string construction
        // below from receiving a null pointer.
        const char* binDir = std::getenv("NAVLOOK_BIN_DIR");
        EXPECT_NE(binDir, nullptr);
        const std::string program = std::string(binDir ? binDir : ".") + "/navlook-search";
        const std::string in = Dir + "/in", out = Dir + "/out", err = Dir + "/err";
        // The stream is a temporary, closed at the end of this statement, so the input is complete
        // on disk before the program opens it. A file also spares the test from feeding a pipe
        // while the program writes.
        std::ofstream(in, std::ios::binary) << input;

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, in.c_str(), O_RDONLY, 0);
        // Output replaces the file for descriptor 1 alone; result.out below is still read from
        // Dir/out. A test that sets Output can therefore check the status and standard error, but
        // not result.out.
        posix_spawn_file_actions_addopen(&files, 1, Output.empty() ? out.c_str() : Output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The duplicate shares one open file and one offset with descriptor 1, so lines land in
        // the order they were written. Opening the same path twice would give two offsets, and the
        // streams would overwrite each other. File actions run in the order they were added, so
        // descriptor 1 has to be opened before this.
        if (merged)
            posix_spawn_file_actions_adddup2(&files, 1, 2);
        else
            posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0600);

        // By convention argv[0] is the program itself; the arguments of the case follow from index
        // 1.
        std::vector<std::string> argStrings{program};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        // Holds pointers into argStrings, so that vector must be complete before the loop and stay
        // unchanged until the spawn: a later insertion could move the strings and leave these
        // pointers dangling.
        std::vector<char*> argv;
        for (std::string& a : argStrings)
            argv.push_back(a.data());
        // posix_spawn finds the end of the array by this null pointer, as it does for envp below.
        argv.push_back(nullptr);

        // No settings of the user's, no desktop keyring: the program's own defaults.
        std::vector<std::string> envStrings;
        // Copies the environment of the tests without the names listed. rfind(prefix, 0) can match
        // at position 0 alone, so it serves as a "starts with" test; the "=" in the prefix keeps a
        // variable such as HOMEPAGE from being dropped along with HOME.
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            if (entry.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0 &&
                entry.rfind("XDG_RUNTIME_DIR=", 0) != 0 &&
                entry.rfind("XDG_CONFIG_HOME=", 0) != 0 && entry.rfind("HOME=", 0) != 0 &&
                !(WithoutSocketVariable && entry.rfind("MYSQL_UNIX_PORT=", 0) == 0))
                envStrings.push_back(entry);
        }
        // Both point into the scratch folder, so navlook/navlook.conf and .my.cnf there act as the
        // user's own files. A file left in place would change the runs of later tests.
        envStrings.push_back("XDG_CONFIG_HOME=" + Dir);
        envStrings.push_back("HOME=" + Dir);
        // Added after the filter above, so a test could even bring back a variable that the filter
        // drops.
        envStrings.insert(envStrings.end(), ExtraEnvironment.begin(), ExtraEnvironment.end());
        std::vector<char*> envp;
        for (std::string& e : envStrings)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        ProgramOutput result;
        pid_t pid;
        // In a session of its own the program has no terminal: -p never waits on the
        // one the tests were started from.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // The flag is what makes posix_spawn create the new session; without it the attributes
        // object changes nothing here.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        // Returns an error number directly, 0 for success, rather than setting errno. The program
        // path is used as it stands, with no search through PATH.
        int spawned =
            posix_spawn(&pid, program.c_str(), &files, &attributes, argv.data(), envp.data());
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&files);
        EXPECT_EQ(spawned, 0) << program;
        // With no child there is nothing to wait for and pid was never set, so the result goes
        // back with its initial status of -1.
        if (spawned != 0) return result;
        int status = 0;
        // Waiting comes before the files are read: once the program has ended, what it wrote is
        // there in full.
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status)) << "ended by a signal";
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = readFile(out);
        // A merged run does not open Dir/err, so that file may still hold the text of an earlier
        // run; it is left unread.
        result.err = merged ? "" : readFile(err);
        return result;
    }

    static inline std::string Dir;
    static inline std::string Output; // standard output's file when not the test's own
    // Without MYSQL_UNIX_PORT, which would beat an option file's socket.
    static inline bool WithoutSocketVariable = false;
    static inline std::vector<std::string> ExtraEnvironment; // "NAME=value" each
};

// The newline ends the password line that --password-stdin reads. A case in cliCases() shows that
// a line ending in CRLF works too and that a further line after it is not taken as part of the
// password.
const std::string Password = "navlook-test\n";
const std::vector<std::string> Login = {"--host", "localhost", "--user", "orv", "--password-stdin"};

// Puts the options of a case after the shared login ones. The result names host and user
// explicitly, so cases about defaults or option files for those two write their arguments out
// instead of calling this.
std::vector<std::string> login(std::vector<std::string> more) {
    std::vector<std::string> args = Login;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The one row that the name filter LAB is expected to find. Its URL holds a percent sequence,
// which has to come out unchanged.
const std::string LabLine =
    "日期：2007-03-17 10:30:00 - 机器名：LAB-7 - 网址：https://example.net/search?q=100%25\n";
// The rows matching PC-A, oldest first. Cases cut this text by line to get the expected listing
// for a row limit or a time filter, so the order and the final newline matter.
const std::string ThreeRows =
    "日期：2007-03-15 23:00:00 - 机器名：PC-A01 - 网址：http://www.example.com/index.html\n"
    "日期：2007-03-16 08:15:30 - 机器名：PC-A02 - 网址：http://news.example.org/today\n"
    "日期：2007-03-17 12:00:00 - 机器名：PC-A01 - 网址：http://www.example.com/about\n";

// One run and what it must give. files and environment have default values, so most rows of the
// tables leave them out. They take effect only in the loop over badUsageCases(); the loops over
// the other two tables pass args and input to run() and ignore both fields.
struct CliCase {
    const char* label;
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out;
    std::string err;
    // Files written under the test's home for the case ("navlook/navlook.conf", ".my.cnf"),
    // and variables set for it.
    std::vector<std::pair<std::string, std::string>> files = {};
    std::vector<std::string> environment = {};
};

std::string AccessDenied(const char* usingPassword) {
    return "navlook-search: connect: 1045 (28000) Access denied for user 'orv'@'localhost' (using "
           "password: " +
           std::string(usingPassword) + ")\n";
}
const std::string SelectDenied =
    "navlook-search: query: 1142 (42000) SELECT command denied to user "
    "'navlook_one_column'@'localhost' for table `ie`.`ielog`\n";

// With no session bus (as the tests run the program) and no password from anywhere.
const std::string NoPassword =
    "navlook-search: no password for orv: no session bus, so no keyring and none in an option "
    "file; trying an empty one. Give one with -p, --password-stdin, a keyring item (secret-tool "
    "store --label=NAVLOOK service navlook user orv) or password= in ~/.my.cnf\n";

const std::vector<CliCase>& cliCases() {
    static const std::vector<CliCase> cases = {
        {"rows found", login({"--name", "LAB"}), Password, 0,
         "连接成功\n查询结果：1 条\n" + LabLine, ""},
        {"empty result", login({"--name", "no such machine", "--rows", "5"}), Password, 0,
         "连接成功\n查询结果：0 条\n", ""},
        {"row limit, option=value form", login({"--name=PC-A", "--rows=2"}), Password, 0,
         "连接成功\n查询结果：3 条\n" + ThreeRows.substr(0, ThreeRows.rfind("日期")), ""},
        {"password line ending in CRLF", login({"--name", "LAB"}), "navlook-test\r\nmore\n", 0,
         "连接成功\n查询结果：1 条\n" + LabLine, ""},
        {"host and user from the defaults",
         {"--password-stdin", "--name", "LAB"},
         Password,
         0,
         "连接成功\n查询结果：1 条\n" + LabLine,
         ""},
        {"advanced lines",
         login({"--advanced", "--ip", "192.168.2", "--mac", "EE", "--time", ">20070317000000"}),
         Password, 0,
         "连接成功\n查询结果：1 条\n日期：2007-03-17 10:30:00 - 机器名：LAB-7 - "
         "IP地址：192.168.2.7 - "
         "MAC地址：AA-BB-CC-DD-EE-07 - 网址：https://example.net/search?q=100%25\n",
         ""},
        // Every failure says why, in one line, --verbose or not.
        {"login refused", login({"--name", "LAB"}), "wrong\n", 1, "连接失败\n查询结果：-1 条\n",
         AccessDenied("YES")},
        {"no password given: the empty default, and the ways to give one",
         {"--name", "LAB"},
         "",
         1,
         "连接失败\n查询结果：-1 条\n",
         NoPassword + AccessDenied("NO")},
        {"statement refused: count -1",
         {"--user", "navlook_one_column", "--password-stdin"},
         "one-column\n",
         1,
         "连接成功\n查询结果：-1 条\n",
         SelectDenied},
        {"client library file that is no library", login({"--library", "/etc/passwd"}), Password, 1,
         "连接失败\n查询结果：-1 条\n",
         "navlook-search: client library /etc/passwd: missing (invalid ELF header)\n"},
        {"unknown option",
         {"--bogus=x"},
         "",
         2,
         "",
         "navlook-search: unknown option --bogus\nTry 'navlook-search --help'.\n"},
        {"option without its value",
         {"--name"},
         "",
         2,
         "",
         "navlook-search: option --name needs a value\nTry 'navlook-search --help'.\n"},
        {"version", {"--version"}, "", 0, "navlook-search " NAVLOOK_VERSION "\n", ""},
    };
    return cases;
}

} // namespace

// Non-fatal checks carrying the label: one failing case is named and the rest still run.
TEST_F(NavlookSearch, OutputErrorsAndExitStatus) {
    for (const CliCase& c : cliCases()) {
        const ProgramOutput r = run(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << c.label;
        EXPECT_EQ(r.out, c.out) << c.label;
        EXPECT_EQ(r.err, c.err) << c.label;
    }
}

TEST_F(NavlookSearch, NoticesInterleaveWithTheRecordsInTheSearchsOrder) {
    EXPECT_EQ(run(login({"--format", "tsv", "--name", "LAB", "--rows", "0", "--time", ">991231"}),
                  Password, true)
                  .out,
              "navlook-search: warning: --time '>991231': the server reads 6 digits as YYMMDD, "
              "1999-12-31; write 14 digits (YYYYMMDDhhmmss) or 8 (YYYYMMDD)\n"
              "连接成功\n查询结果：1 条\ntime\tname\turl\n"
              "navlook-search: listed 0 of 1 rows (the row limit); --rows all lists every one\n");
}

// In a legacy character set a filter counts what the server itself holds, or -1: never
// what some other character matches. iconv's cp932 sends ¥ as 0x5C, which the server
// reads as a backslash: "¥1" would then search for another name.
TEST_F(NavlookSearch, ALegacyCharsetCountsWhatTheServerHoldsOrNothing) {
    // The rows go in before the table of cases is built, since its first entry asks the server for
    // a count that has to include them. Their shared time, 2007-03-21 00:00:00, is the handle by
    // which the DELETE at the end finds them.
    adminSql("INSERT INTO ie.ielog (time, name, url) VALUES ('2007-03-21 00:00:00', 'PC-¥1', ''),"
             " ('2007-03-21 00:00:00', '端末-１', '');");
    // outs lists the acceptable count lines. For "¥1" either the server's own count or -1 will do;
    // for "端末", which cp932 can express, only the one matching row counts as right, so giving up
    // with -1 fails there.
    struct Case {
        const char* name;
        std::vector<std::string> outs; // the count lines that hold
    };
    const std::vector<Case> cases = {
        {"¥1",
         {"查询结果：" +
              std::to_string(adminCount("SELECT COUNT(*) FROM ie.ielog WHERE name LIKE '%¥1%'")) +
              " 条",
          "查询结果：-1 条"}},
        {"端末", {"查询结果：1 条"}},
    };
    for (const Case& c : cases) {
        const ProgramOutput r = run(login({"--charset", "cp932", "--name", c.name}), Password);
        // Takes the first two lines, up to the second newline; the check then drops the first.
        // "连接成功\n查询结果：1 条\n日期…" leaves "查询结果：1 条". With no newline in the output, npos + 1 wraps
        // to 0 and the whole text is compared, so a failed run gives a mismatch and not an
        // exception.
        const std::string countLine = r.out.substr(0, r.out.find('\n', r.out.find('\n') + 1));
        EXPECT_NE(
            std::find(c.outs.begin(), c.outs.end(), countLine.substr(countLine.find('\n') + 1)),
            c.outs.end())
            << c.name << ": " << r.out;
    }
    // Reached even when a check above failed, because EXPECT does not leave the function. Rows
    // left behind would shift the counts of other tests.
    adminSql("DELETE FROM ie.ielog WHERE time = '2007-03-21 00:00:00';");
}

// The UTF-8 sets under their three names: no conversion, and a character beyond U+FFFF,
// which utf8mb3 cannot hold, counts -1 instead of matching something else.
TEST_F(NavlookSearch, TheUtf8CharsetsCountWhatTheServerHoldsOrNothing) {
    struct Case {
        const char* charset;
        const char* name;
        const char* out;
    };
    // U+1F600 takes four bytes in UTF-8 and utf8mb3 holds at most three per character. Under
    // utf8mb4 it can be sent and finds 0 rows; under utf8mb3 and utf8 the count is -1 although the
    // connection succeeded, so "not found" and "could not be asked" stay distinct.
    const Case cases[] = {
        {"utf8mb4", "端末", "连接成功\n查询结果：1 条\n"},
        {"utf8mb3", "端末", "连接成功\n查询结果：1 条\n"},
        {"utf8", "端末", "连接成功\n查询结果：1 条\n"},
        {"utf8mb4", "\U0001F600", "连接成功\n查询结果：0 条\n"},
        {"utf8mb3", "\U0001F600", "连接成功\n查询结果：-1 条\n"},
        {"utf8", "\U0001F600", "连接成功\n查询结果：-1 条\n"},
    };
    adminSql(
        "INSERT INTO ie.ielog (time, name, url) VALUES ('2007-03-21 00:00:00', '端末-１', '');");
    for (const Case& c : cases) {
        // --rows 0 keeps the matching row out of the listing, so standard output is just the
        // connect and count lines and can be compared whole.
        const ProgramOutput r =
            run(login({"--charset", c.charset, "--name", c.name, "--rows", "0"}), Password);
        EXPECT_EQ(r.out, c.out) << c.charset << " " << c.name << ": " << r.err;
    }
    adminSql("DELETE FROM ie.ielog WHERE time = '2007-03-21 00:00:00';");
}

// Looks for names and not for the full text, so the help can be reworded freely as long as these
// strings stay in it. A few are not options: a character, two environment variables and the
// heading for the exit status.
TEST_F(NavlookSearch, HelpNamesEveryOptionAndTheExitStatus) {
    const ProgramOutput r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    for (const char* option : {"--host",
                               "--user",
                               "--password-stdin",
                               "--rows",
                               "--time",
                               "--name",
                               "--url",
                               "--ip",
                               "--mac",
                               "--advanced",
                               "--port",
                               "--socket",
                               "--connect-timeout",
                               "--read-timeout",
                               "--tls",
                               "--tls-ca",
                               "--server-public-key",
                               "--charset",
                               "--format",
                               "--verbose",
                               "--library",
                               "--help",
                               "--version",
                               "U+FFFD",
                               "MYSQL_TCP_PORT",
                               "MYSQL_UNIX_PORT",
                               "Exit status"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    // The ways to the password and the option files under a heading of their own.
    const std::size_t heading = r.out.find("\nPassword and option files");
    // The leading newline ties the match to the start of a line, so the same words inside a
    // sentence are not taken for the heading.
    const std::size_t search = r.out.find("\nSearch and output:");
    ASSERT_NE(heading, std::string::npos);
    for (const char* option : {"--password-stdin", "--defaults-file", "--no-defaults"}) {
        // find gives the first mention, so naming one of these options earlier in the help than
        // its heading fails the test. An option that is missing gives npos, the largest value,
        // which fails at < search.
        const std::size_t at = r.out.find(option);
        EXPECT_TRUE(at > heading && at < search) << option;
    }
}

TEST_F(NavlookSearch, ListsEveryRowOfALongResult) {
    // Enough lines to pass through the output buffer several times over.
    const std::string removeRows = "delete from ie.ielog where time = '1998-08-08 08:08:08';";
    // Rows of an interrupted run are removed first, or the count would exceed 30000.
    // seq_1_to_30000 is a virtual table of MariaDB's Sequence engine, so the test needs a server
    // that has it. With a URL of 200 characters a line comes to about 265 bytes, close to 8 MB in
    // total.
    adminSql(removeRows +
             "insert into ie.ielog (time, name, url, ip, mac) select '1998-08-08 08:08:08', "
             "concat('CLI-', seq), repeat('u', 200), '10.1.1.1', '00-00' from ie.seq_1_to_30000;");
    // The time filter selects the inserted rows by their 1998 date, and the exact count relies on
    // the table holding no other row before 1999. The row limit equals the number of rows, so
    // nothing is cut.
    const ProgramOutput r = run(login({"--time", "<19990101000000", "--rows", "30000"}), Password);
    // Cleaned up before the checks, because the ASSERT below leaves the function when it fails.
    adminSql(removeRows);
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.out.rfind("连接成功\n查询结果：30000 条\n", 0), 0u);
    std::size_t lines = 0;
    for (char c : r.out)
        lines += c == '\n';
    // 30000 rows plus the connect line and the count line.
    EXPECT_EQ(lines, 30002u);
    // The last name with its full URL and newline shows that the end of the output arrived uncut,
    // which the number of lines alone would not prove.
    EXPECT_NE(r.out.find("机器名：CLI-30000 - 网址：" + std::string(200, 'u') + "\n"),
              std::string::npos);
}

TEST_F(NavlookSearch, LinesThatCannotBeWrittenAreNoResult) {
    // /dev/full can be opened like a normal file, but writes to it fail with "no space left on
    // device". The program thus meets the error while writing, after a search that would otherwise
    // succeed.
    Output = "/dev/full";
    const ProgramOutput r = run(login({"--name", "LAB"}), Password);
    // Output is static: left set, it would send the standard output of later runs to the same
    // device.
    Output.clear();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "navlook-search: cannot write standard output\n");
}

TEST_F(NavlookSearch, HostAndUserFromTheSettingsFile) {
    std::system(("mkdir -p '" + Dir + "/navlook'").c_str());
    // The stream is a temporary and closes with the statement, so the settings are on disk before
    // the run. The path works because run() sets XDG_CONFIG_HOME to Dir.
    std::ofstream(Dir + "/navlook/navlook.conf")
        << "[connection]\nhost=localhost\nuser=navlook_one_column\n";
    const ProgramOutput fromSettings = run({"--password-stdin"}, "one-column\n");
    // The file is still there and names another user, so finding the LAB row shows that --user
    // wins over it, while the host is still left to the settings.
    const ProgramOutput commandLineFirst =
        run({"--user", "orv", "--password-stdin", "--name", "LAB"}, Password);
    std::remove((Dir + "/navlook/navlook.conf").c_str());
    // That user may log in but not read the rows: the refused statement shows who it was.
    EXPECT_EQ(fromSettings.out, "连接成功\n查询结果：-1 条\n");
    EXPECT_EQ(fromSettings.status, 1);
    EXPECT_EQ(commandLineFirst.out, "连接成功\n查询结果：1 条\n" + LabLine);
}

namespace {

// The server's count of SELECT statements and of connections, read through a SHOW that
// counts as neither select.
struct ServerCounts {
    long long selects = 0;
    long long connections = 0;
    bool operator==(const ServerCounts&) const = default;
};

// Reads pairs of name and value separated by white space. The query asks for two variables only,
// so a name other than Com_select must be Connections. Each call raises the connection count by
// one itself, which callers have to subtract.
ServerCounts serverCounts() {
    std::istringstream status(
        adminSql("SHOW GLOBAL STATUS WHERE Variable_name IN ('Com_select', 'Connections');"));
    ServerCounts counts;
    std::string name;
    long long value = 0;
    while (status >> name >> value)
        (name == "Com_select" ? counts.selects : counts.connections) = value;
    return counts;
}

const std::string Usage = "Try 'navlook-search --help'.\n";

// The client's date, as today reads it.
std::string today() {
    const std::string bound = timeBoundText(platform::wallClockNow());
    return bound.substr(0, 10);
}
const std::string Refused =
    "navlook-search: a password on the command line is refused, as every user can read it in the "
    "process list; use -p alone to be asked for it, --password-stdin, the keyring or an option "
    "file\n" +
    Usage;

// Bad usage: refused before anything reaches the server, with nothing on standard output.
// home is the test's home, where the option files of a case go.
std::vector<CliCase> badUsageCases(const std::string& home) {
    const std::vector<CliCase> cases = {
        {"row limit of letters", login({"--rows", "abc"}), Password, 2, "",
         "navlook-search: option --rows takes a whole number from 0, or all, not 'abc'\n" + Usage},
        {"row limit with a trailing blank", login({"--rows", "2 "}), Password, 2, "",
         "navlook-search: option --rows takes a whole number from 0, or all, not '2 '\n" + Usage},
        {"negative row limit", login({"--rows=-1"}), Password, 2, "",
         "navlook-search: option --rows takes a whole number from 0, or all, not '-1'\n" + Usage},
        {"malformed time filter", login({"--time", ">2007-03-15"}), Password, 2, "",
         "navlook-search: option --time takes >DIGITS, <DIGITS or =TEXT, not '>2007-03-15'\n" +
             Usage},
        {"a value taken from the next option", login({"--name", "--advanced"}), Password, 2, "",
         "navlook-search: option --name needs a value, and '--advanced' is an option (write "
         "--name=--advanced for a value that starts with -)\n" +
             Usage},
        {"-pSECRET", {"-pSECRET", "--name", "LAB"}, "", 2, "", Refused},
        {"-p SECRET", {"-p", "SECRET", "--name", "LAB"}, "", 2, "", Refused},
        {"--password=SECRET", {"--password=SECRET"}, "", 2, "", Refused},
        {"--password SECRET", {"--password", "SECRET"}, "", 2, "", Refused},
        {"-P of letters", login({"-P", "x"}), Password, 2, "",
         "navlook-search: option -P takes a port from 1 to 65535, not 'x'\n" + Usage},
        {"-h without its value",
         {"-h"},
         "",
         2,
         "",
         "navlook-search: option -h needs a value\n" + Usage},
        {"unknown short option", {"-x"}, "", 2, "", "navlook-search: unknown option -x\n" + Usage},
        {"tls mode", login({"--tls", "on"}), Password, 2, "",
         "navlook-search: option --tls takes one of disabled, preferred, required, verify-ca, "
         "verify-identity, not 'on'\n" +
             Usage},
        {"missing option file", login({"--defaults-file=/nonexistent/my.cnf"}), Password, 2, "",
         "navlook-search: cannot read the option file /nonexistent/my.cnf\n"},
        {"-p without a terminal",
         {"-p", "--name", "LAB"},
         "",
         2,
         "",
         "navlook-search: -p asks on a terminal, and there is none; use --password-stdin\n"},
        {"a stray word after -p and other options",
         {"-p", "--rows", "1", "SECRET"},
         "",
         2,
         "",
         "navlook-search: unexpected argument 4, which is no option (it is not repeated: it may "
         "be a password); every value follows its option\n" +
             Usage},
        {"--rows -1", login({"--rows", "-1"}), Password, 2, "",
         "navlook-search: option --rows takes a whole number from 0, or all, not '-1'\n" + Usage},
        {"--no-defaults and --defaults-file", login({"--no-defaults", "--defaults-file=/x.cnf"}),
         Password, 2, "",
         "navlook-search: --no-defaults reads no option file, and --defaults-file one: give one "
         "of them\n" +
             Usage},
        // Values found wrong only at the connect, checked before it.
        {"--charset nonsense", login({"--charset", "nonsense"}), Password, 2, "",
         "navlook-search: option --charset takes utf8mb4, utf8mb3, utf8 or a set that the README "
         "lists under Character set, not 'nonsense'\n" +
             Usage},
        {"--tls-ca of no file", login({"--tls-ca", "/nonexist.pem"}), Password, 2, "",
         "navlook-search: option --tls-ca: cannot read '/nonexist.pem': No such file or "
         "directory\n" +
             Usage},
        {"--tls-cert of no file", login({"--tls-cert", "/nonexist"}), Password, 2, "",
         "navlook-search: option --tls-cert: cannot read '/nonexist': No such file or directory\n" +
             Usage},
        {"--tls-key of a folder", login({"--tls-key=/"}), Password, 2, "",
         "navlook-search: option --tls-key: cannot read '/': not a regular file\n" + Usage},
        {"--server-public-key of no file", login({"--server-public-key", "/nonexist"}), Password, 2,
         "",
         "navlook-search: option --server-public-key: cannot read '/nonexist': No such file or "
         "directory\n" +
             Usage},
        {"--library of no file", login({"--library", "/nonexistent/libmariadb.so.3"}), Password, 2,
         "",
         "navlook-search: option --library: cannot read '/nonexistent/libmariadb.so.3': No such "
         "file or directory\n" +
             Usage},
        // A port that does not hold never falls back to 3306, wherever it was written.
        {"navlook.conf port of letters",
         login({"--name", "LAB"}),
         Password,
         2,
         "",
         "navlook-search: setting port='abc' is not valid (a port from 1 to 65535); no search "
         "connects with it\n",
         {{"navlook/navlook.conf", "[connection]\nport=abc\n"}}},
        {"navlook.conf port with a trailing blank",
         login({"--name", "LAB"}),
         Password,
         2,
         "",
         "navlook-search: setting port='27793 ' is not valid (a port from 1 to 65535); no search "
         "connects with it\n",
         {{"navlook/navlook.conf", "[connection]\nport=27793 \n"}}},
        {"option file port of letters",
         login({"--name", "LAB"}),
         Password,
         2,
         "",
         "navlook-search: option file " + home +
             "/.my.cnf line 2: port='abc' is not valid (a port from 1 to 65535); no search "
             "connects with it\n",
         {{".my.cnf", "[client]\nport=abc\n"}}},
        // An option file as the mysql client reads it: refused whole, or asking.
        {"an option file's option before any group",
         {"--name", "LAB"},
         "",
         2,
         "",
         "navlook-search: option file " + home +
             "/.my.cnf line 1: an option before any group, such as [client]\n",
         {{".my.cnf", "user=orv\n[client]\nhost=localhost\n"}}},
        {"an option file's bare password line, without a terminal",
         {"--name", "LAB"},
         "",
         2,
         "",
         "navlook-search: the option file's bare password line asks on a terminal, and there is "
         "none; use --password-stdin\n",
         {{".my.cnf", "[CLIENT]\npassword\n"}}},
        // A filter given twice: the second would replace the first without a word.
        {"--time twice", login({"--time", ">20261224", "--time", "<20261231"}), Password, 2, "",
         "navlook-search: option --time is given twice; it takes one value (for a range, give "
         "--since and --until)\n" +
             Usage},
        {"--name twice", login({"--name", "PC", "--name=LAB"}), Password, 2, "",
         "navlook-search: option --name is given twice; it takes one value\n" + Usage},
        {"--url twice", login({"--url", "a", "--url", "a"}), Password, 2, "",
         "navlook-search: option --url is given twice; it takes one value\n" + Usage},
        {"--ip twice", login({"--ip", "192.168.1.20", "--ip", "10.0.0.8"}), Password, 2, "",
         "navlook-search: option --ip is given twice; it takes one value\n" + Usage},
        {"--mac twice", login({"--mac", "AA", "--mac", "BB"}), Password, 2, "",
         "navlook-search: option --mac is given twice; it takes one value\n" + Usage},
        {"--since twice", login({"--since", "2026-12-24", "--since", "today"}), Password, 2, "",
         "navlook-search: option --since is given twice; it takes one value\n" + Usage},
        {"--until twice", login({"--until", "-1d", "--until", "now"}), Password, 2, "",
         "navlook-search: option --until is given twice; it takes one value\n" + Usage},
        {"--rows twice", login({"--rows", "5", "--rows", "all"}), Password, 2, "",
         "navlook-search: option --rows is given twice; it takes one value\n" + Usage},
        {"--host twice, short and long",
         {"-h", "localhost", "--host", "127.0.0.1"},
         "",
         2,
         "",
         "navlook-search: option --host is given twice; it takes one value\n" + Usage},
        // The time forms that are not one, or name no time.
        {"--since of no such day", login({"--since", "2026-02-30"}), Password, 2, "",
         "navlook-search: option --since: no such date or time as '2026-02-30' (years 1000 to "
         "9999)\n" +
             Usage},
        {"--until of no such month", login({"--until", "20261301"}), Password, 2, "",
         "navlook-search: option --until: no such date or time as '20261301' (years 1000 to "
         "9999)\n" +
             Usage},
        {"--until of no such hour", login({"--until", "2026-12-24 24:00"}), Password, 2, "",
         "navlook-search: option --until: no such date or time as '2026-12-24 24:00' (years 1000 "
         "to 9999)\n" +
             Usage},
        {"--since of no form", login({"--since", "24.12.2026"}), Password, 2, "",
         "navlook-search: option --since takes YYYY-MM-DD, YYYY-MM-DD hh:mm[:ss] (or with T), "
         "YYYYMMDD, YYYYMMDDhhmmss, today, yesterday, now or -N with m, h, d or w, not "
         "'24.12.2026'\n" +
             Usage},
        {"--since of a unit of no form", login({"--since", "-2y"}), Password, 2, "",
         "navlook-search: option --since takes YYYY-MM-DD, YYYY-MM-DD hh:mm[:ss] (or with T), "
         "YYYYMMDD, YYYYMMDDhhmmss, today, yesterday, now or -N with m, h, d or w, not '-2y'\n" +
             Usage},
        {"--since after --until", login({"--since", "2026-12-31", "--until", "2026-12-24"}),
         Password, 2, "",
         "navlook-search: --since 2026-12-31 00:00:00 is not before --until 2026-12-24 00:00:00: "
         "no time is both\n" +
             Usage},
        {"--since at --until", login({"--since", "today", "--until", "today"}), Password, 2, "",
         "navlook-search: --since " + today() + " 00:00:00 is not before --until " + today() +
             " 00:00:00: no time is both\n" + Usage},
        {"--time of 12 digits", login({"--time", ">202612300800"}), Password, 2, "",
         "navlook-search: option --time '>202612300800': the server reads 12 digits as no time at "
         "all: it may match every row or none; write 14 digits (YYYYMMDDhhmmss) or 8 "
         "(YYYYMMDD)\n" +
             Usage},
        {"--time of 7 digits", login({"--time", "<2026123"}), Password, 2, "",
         "navlook-search: option --time '<2026123': the server reads 7 digits as no time at all: "
         "it may match every row or none; write 14 digits (YYYYMMDDhhmmss) or 8 (YYYYMMDD)\n" +
             Usage},
        {"--time of no such date", login({"--time", ">20070230"}), Password, 2, "",
         "navlook-search: option --time '>20070230': the server reads 8 digits as no time at all "
         "(no such date or time): it may match every row or none; write 14 digits "
         "(YYYYMMDDhhmmss) or 8 (YYYYMMDD)\n" +
             Usage},
        {"MYSQL_TCP_PORT of letters",
         login({"--name", "LAB"}),
         Password,
         2,
         "",
         "navlook-search: environment: MYSQL_TCP_PORT='abc' is not valid (a port from 1 to "
         "65535); no search connects with it\n",
         {},
         {"MYSQL_TCP_PORT=abc"}},
    };
    return cases;
}

// The options that change what a search gives, as a script reads it.
const std::vector<CliCase>& searchOptionCases() {
    static const std::vector<CliCase> cases = {
        {"short options",
         {"-h", "localhost", "-uorv", "--password-stdin", "--name", "LAB"},
         Password,
         0,
         "连接成功\n查询结果：1 条\n" + LabLine,
         ""},
        {"--rows all", login({"--rows", "all", "--name", "PC-A"}), Password, 0,
         "连接成功\n查询结果：3 条\n" + ThreeRows, ""},
        {"--ip implies --advanced", login({"--ip", "192.168.2"}), Password, 0,
         "连接成功\n查询结果：1 条\n日期：2007-03-17 10:30:00 - 机器名：LAB-7 - "
         "IP地址：192.168.2.7 - "
         "MAC地址：AA-BB-CC-DD-EE-07 - 网址：https://example.net/search?q=100%25\n",
         ""},
        {"a listing cut short says so", login({"--format", "csv", "--name", "PC-A", "--rows", "1"}),
         Password, 0,
         "time,name,url\r\n2007-03-15 23:00:00,PC-A01,http://www.example.com/index.html\r\n",
         "连接成功\n查询结果：3 条\n"
         "navlook-search: listed 1 of 3 rows (the row limit); --rows all lists every one\n"},
        {"-q and -N", login({"-qN", "--format", "tsv", "--name", "LAB"}), Password, 0,
         "2007-03-17 10:30:00\tLAB-7\thttps://example.net/search?q=100%25\n", ""},
        // Quiet drops the connect and count lines, but a failure still says why.
        {"-q keeps errors: login refused", login({"-q", "--format", "tsv", "--name", "LAB"}),
         "wrong\n", 1, "", AccessDenied("YES")},
        {"-q keeps errors: no server",
         {"-q", "--format", "json", "--no-defaults", "-h", "127.0.0.1", "-P", "1",
          "--password-stdin"},
         Password,
         1,
         "",
         "navlook-search: connect: 2002 (HY000) Can't connect to server on '127.0.0.1' (107)\n"},
        {"-q keeps errors: statement refused",
         {"-q", "--format", "csv", "--user", "navlook_one_column", "--password-stdin"},
         "one-column\n",
         1,
         "",
         SelectDenied},
        // What the warnings say the server reads is what it reads.
        {"leading zeros: the number that the server reads",
         login({"--time", ">000020070316", "--name", "PC-A"}), Password, 0,
         "连接成功\n查询结果：2 条\n" + ThreeRows.substr(ThreeRows.find('\n') + 1),
         "navlook-search: warning: --time '>000020070316': the server reads the number 20070316 as "
         "YYYYMMDD, 2007-03-16; write 14 digits (YYYYMMDDhhmmss) or 8 (YYYYMMDD)\n"},
        {"-V", {"-V"}, "", 0, "navlook-search " NAVLOOK_VERSION "\n", ""},
    };
    return cases;
}

} // namespace

TEST_F(NavlookSearch, BadUsageReachesNoServerAndRepeatsNoPassword) {
    for (const CliCase& c : badUsageCases(Dir)) {
        // The folder has to exist before a case can place navlook/navlook.conf in it: ofstream
        // creates files, not folders.
        std::system(("mkdir -p '" + Dir + "/navlook'").c_str());
        for (const auto& [name, text] : c.files)
            std::ofstream(Dir + "/" + name, std::ios::binary) << text;
        ExtraEnvironment = c.environment;
        ProgramOutput r;
        ServerCounts before, after;
        // The reading of the counts connects once itself. The server may take a connection
        // of its own now and then: a program that connects does so every time.
        for (int attempt = 0; attempt < 3; ++attempt) {
            before = serverCounts();
            r = run(c.args, c.input);
            after = serverCounts();
            // If before reads 120, after reads 121 when the program stayed away, the one being the
            // connection of the second reading. A program that connects gives 122 or more on all
            // three attempts and fails below, while a chance connection from elsewhere is gone on
            // a retry. The checks use the last attempt.
            if (after.connections == before.connections + 1) break;
        }
        EXPECT_EQ(r.status, c.status) << c.label;
        EXPECT_EQ(r.out, c.out) << c.label;
        EXPECT_EQ(r.err, c.err) << c.label;
        // Backs up the comparison above: even if an expected message were edited to contain the
        // word, this would still fail.
        EXPECT_EQ(r.err.find("SECRET"), std::string::npos) << c.label;
        EXPECT_EQ(after.selects, before.selects) << c.label;
        EXPECT_EQ(after.connections, before.connections + 1) << c.label;
        // Files and variables are cleared away after each case, so that a bad port in one does not
        // decide the outcome of the next. The navlook folder itself may stay, since mkdir -p
        // accepts an existing one.
        for (const auto& file : c.files)
            std::remove((Dir + "/" + file.first).c_str());
        ExtraEnvironment.clear();
    }
}

// These cases do log in and search, so the server counters of the test above are of no use here,
// and standard error is compared in full, warnings included.
TEST_F(NavlookSearch, SearchOptionsAsAScriptReadsThem) {
    for (const CliCase& c : searchOptionCases()) {
        const ProgramOutput r = run(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << c.label;
        EXPECT_EQ(r.out, c.out) << c.label;
        EXPECT_EQ(r.err, c.err) << c.label;
    }
}

namespace {

// The mode is set by chmod after writing because the umask trims the mode of a newly created file:
// 0666 under a umask of 022 would end as 0644 and not be world-writable. It also resets the mode
// when an existing file is rewritten.
void writeFile(const std::string& path, const std::string& text, mode_t mode = 0600) {
    std::ofstream(path, std::ios::binary) << text;
    chmod(path.c_str(), mode);
}

} // namespace

TEST_F(NavlookSearch, OptionFilesAsTheMysqlClientReadsThem) {
    const std::string myCnf = Dir + "/.my.cnf", other = Dir + "/other.cnf";
    const std::string settings = Dir + "/navlook/navlook.conf";
    const std::string login =
        "[client]\nhost = localhost\nuser = orv\npassword = \"navlook-test\"\n"
        "socket = " +
        testServer().socket + "\n[mysqld]\nuser = nobody\n";
    const std::string labRow = "连接成功\n查询结果：1 条\n" + LabLine;
    const std::string refused = "连接失败\n查询结果：-1 条\n";

    // Host, user, password and socket from ~/.my.cnf, with no environment to beat them.
    writeFile(myCnf, login);
    WithoutSocketVariable = true;
    ProgramOutput r = run({"--name", "LAB"});
    EXPECT_EQ(std::make_tuple(r.status, r.out, r.err), std::make_tuple(0, labRow, std::string()));

    // A file that anyone may write is no one's word.
    writeFile(myCnf, login, 0666);
    r = run({"--name", "LAB", "--connect-timeout", "2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, refused);
    // The library's own socket, wherever it was built to look, is where nobody listens.
    const std::string passedOver =
        "navlook-search: option file " + myCnf + " is world-writable; ignored\n" + NoPassword +
        "navlook-search: connect: 2002 (HY000) Can't connect to local server through socket '";
    EXPECT_EQ(r.err.substr(0, passedOver.size()), passedOver);
    WithoutSocketVariable = false;
    writeFile(myCnf, login);

    // --no-defaults reads none; --defaults-file that one alone, its [navlook-search] too.
    r = run({"--no-defaults", "--name", "LAB"});
    // With no option file read, none is named as a way to give the password.
    EXPECT_EQ(std::make_tuple(r.status, r.out, r.err),
              std::make_tuple(1, refused,
                              std::string("navlook-search: no password for orv: no session bus, "
                                          "so no keyring; trying an empty one. Give one with -p, "
                                          "--password-stdin or a keyring item (secret-tool store "
                                          "--label=NAVLOOK service navlook user orv)\n") +
                                  AccessDenied("NO")));
    EXPECT_EQ(r.out, refused);
    writeFile(other, "[navlook-search]\nuser=navlook_one_column\npassword=one-column\n");
    r = run({"--defaults-file=" + other});
    // That user may log in but not read the rows: the refused statement shows who it was.
    EXPECT_EQ(std::make_tuple(r.status, r.out, r.err),
              std::make_tuple(1, std::string("连接成功\n查询结果：-1 条\n"), SelectDenied));

    // Precedence: the command line, the environment, navlook.conf, the option files.
    writeFile(myCnf, "[client]\nuser=navlook_one_column\nsocket=/nonexistent.sock\nport=1\n");
    std::system(("mkdir -p '" + Dir + "/navlook'").c_str());
    writeFile(settings, "[connection]\nuser=orv\n");
    r = run({"--password-stdin", "--name", "LAB"}, Password);
    EXPECT_EQ(std::make_tuple(r.status, r.out, r.err), std::make_tuple(0, labRow, std::string()));
    r = run({"-u", "navlook_one_column", "--password-stdin"}, "one-column\n");
    EXPECT_EQ(std::make_tuple(r.status, r.out),
              std::make_tuple(1, std::string("连接成功\n查询结果：-1 条\n")));

    std::remove(settings.c_str());
    std::remove(myCnf.c_str());
    std::remove(other.c_str());
}

namespace {

// An administrator's question: the options that ask it, and the rows that answer it as
// the test's own SQL finds them in the known visits below.
struct Question {
    const char* label;
    std::vector<std::string> args;
    std::string where;
};

// Visits of a month's end, the bounds' edges to the second among them, and addresses that
// hold a backslash, a percent sign, an underscore and the pattern's escape character,
// each with a look-alike that a pattern would also find. The rows of the relative forms
// lie an hour clear of the bounds asked, by the server's clock, which is the client's.
const char* const KnownVisits = R"(
delete from ie.ielog where name like 'Q-%';
insert into ie.ielog (time, name, url, ip, mac) values
    ('2026-12-23 23:59:59', 'Q-20', 'http://q.example/before', '192.168.1.20', 'AA-00-00-00-00-20'),
    ('2026-12-24 00:00:00', 'Q-20', concat('http://q.example/back', char(92), 'slash'),
        '192.168.1.20', 'AA-00-00-00-00-20'),
    ('2026-12-28 08:00:00', 'Q-203', concat('http://q.example/back', char(92), 'slash/2'),
        '192.168.1.203', 'AA-00-00-00-02-03'),
    ('2026-12-24 00:00:01', 'Q-20', 'http://q.example/100%', '192.168.1.20', 'AA-00-00-00-00-20'),
    ('2026-12-24 12:00:00', 'Q-200', 'http://q.example/100x', '192.168.1.200', 'AA-00-00-00-02-00'),
    ('2026-12-27 09:30:00', 'Q-201', 'http://q.example/a_b', '192.168.1.201', 'AA-00-00-00-02-01'),
    ('2026-12-27 09:30:00', 'Q-20', 'http://q.example/axb', '192.168.1.20', 'AA-00-00-00-00-20'),
    ('2026-12-30 23:59:59', 'Q-20', 'http://q.example/backslash', '192.168.1.20', 'AA-00-00-00-00-20'),
    ('2026-12-31 00:00:00', 'Q-202', 'http://q.example/a!b', '192.168.1.202', 'AA-00-00-00-02-02'),
    (now() - interval 3 hour, 'Q-R', 'http://q.example/three-hours', '10.9.9.9', 'AA-00-00-00-09-09'),
    (now() - interval 1 hour, 'Q-R', 'http://q.example/one-hour', '10.9.9.9', 'AA-00-00-00-09-09'),
    (now() - interval 10 day, 'Q-R', 'http://q.example/ten-days', '10.9.9.9', 'AA-00-00-00-09-09');
)";

const std::vector<Question>& questions() {
    static const std::vector<Question> list = {
        {"one day",
         {"--name", "Q-", "--since", "2026-12-24", "--until", "2026-12-25"},
         "instr(name, 'Q-') and time >= '2026-12-24 00:00:00' and time < '2026-12-25 00:00:00'"},
        {"one day, in the time box's digits",
         {"--name", "Q-", "--since", "20261224", "--until", "20261225000000"},
         "instr(name, 'Q-') and time >= '2026-12-24 00:00:00' and time < '2026-12-25 00:00:00'"},
        {"a range",
         {"--name", "Q-", "--since", "2026-12-24", "--until", "2026-12-31"},
         "instr(name, 'Q-') and time >= '2026-12-24 00:00:00' and time < '2026-12-31 00:00:00'"},
        {"the edges to the second",
         {"--name", "Q-", "--since", "2026-12-24 00:00:01", "--until", "2026-12-30T23:59:59"},
         "instr(name, 'Q-') and time >= '2026-12-24 00:00:01' and time < '2026-12-30 23:59:59'"},
        {"the edges to the minute",
         {"--name", "Q-", "--since", "2026-12-23T23:59", "--until", "2026-12-24 00:00"},
         "instr(name, 'Q-') and time >= '2026-12-23 23:59:00' and time < '2026-12-24 00:00:00'"},
        {"since alone",
         {"--name", "Q-", "--since", "2026-12-30 23:59:59"},
         "instr(name, 'Q-') and time >= '2026-12-30 23:59:59'"},
        {"until alone",
         {"--name", "Q-", "--until", "20261224000001"},
         "instr(name, 'Q-') and time < '2026-12-24 00:00:01'"},
        {"--time and the bounds together",
         {"--name", "Q-", "--time", "=12-27", "--since", "2026-12-24", "--until", "2026-12-31"},
         "instr(name, 'Q-') and instr(time, '12-27') and time >= '2026-12-24' and "
         "time < '2026-12-31'"},
        {"last week of one MAC, exactly",
         {"--mac", "AA-00-00-00-00-20", "--exact", "--since", "2026-12-24", "--until",
          "2026-12-31"},
         "mac = 'AA-00-00-00-00-20' and time >= '2026-12-24' and time < '2026-12-31'"},
        {"one machine, exactly", {"--ip", "192.168.1.20", "--exact"}, "ip = '192.168.1.20'"},
        {"one machine, as a pattern", {"--ip", "192.168.1.20"}, "instr(ip, '192.168.1.20')"},
        {"one name, exactly", {"--name", "Q-20", "--exact"}, "name = 'Q-20'"},
        {"a backslash", {"--url", "back\\slash"}, "instr(url, concat('back', char(92), 'slash'))"},
        {"a backslash, literally",
         {"--url", "back\\slash", "--literal"},
         "instr(url, concat('back', char(92), 'slash'))"},
        {"a percent sign, literally", {"--url", "/100%", "--literal"}, "instr(url, '/100%')"},
        {"a percent sign, the wildcard", {"--url", "q.example/100%"}, "url like '%q.example/100%'"},
        {"an underscore, literally", {"--url", "a_b", "--literal"}, "instr(url, 'a_b')"},
        {"an underscore, the wildcard", {"--url", "q.example/a_b"}, "url like '%q.example/a_b%'"},
        {"the escape character itself", {"--url", "a!b"}, "instr(url, 'a!b')"},
        {"an exact address with a backslash",
         {"--url", "http://q.example/back\\slash", "--exact"},
         "url = concat('http://q.example/back', char(92), 'slash')"},
        {"today", {"--name", "Q-", "--since", "today"}, "instr(name, 'Q-') and time >= curdate()"},
        {"yesterday",
         {"--name", "Q-", "--since", "yesterday", "--until", "today"},
         "instr(name, 'Q-') and time >= curdate() - interval 1 day and time < curdate()"},
        {"now", {"--name", "Q-R", "--until", "now"}, "name = 'Q-R' and time < now()"},
        {"-30m",
         {"--name", "Q-R", "--since", "-30m"},
         "name = 'Q-R' and time >= now() - interval 30 minute"},
        {"-2h",
         {"--name", "Q-R", "--since", "-2h"},
         "name = 'Q-R' and time >= now() - interval 2 hour"},
        {"-7d",
         {"--name", "Q-R", "--since", "-7d", "--until", "-2h"},
         "name = 'Q-R' and time >= now() - interval 7 day and time < now() - interval 2 hour"},
        {"-2w",
         {"--name", "Q-R", "--since=-2w"},
         "name = 'Q-R' and time >= now() - interval 2 week"},
    };
    return list;
}

} // namespace

// Each question's count is the one the test's SQL finds, in every sql_mode: the bounds,
// --exact and --literal, and a backslash, a percent sign and an underscore as typed.
TEST_F(NavlookSearch, AnswersTheAdministratorsQuestionsInEverySqlMode) {
    adminSql(KnownVisits);
    const std::string original = adminSql("select @@global.sql_mode;");
    const std::string mode = original.substr(0, original.find('\n'));
    for (const char* extra :
         {"", ",NO_BACKSLASH_ESCAPES", ",ANSI_QUOTES", ",NO_BACKSLASH_ESCAPES,ANSI_QUOTES"}) {
        for (const Question& q : questions()) {
            const long long expected = adminCount("select count(*) from ie.ielog where " + q.where);
            // The test's SQL in the default mode; the search's in the mode under test.
            adminSql("set global sql_mode = '" + mode + extra + "';");
            std::vector<std::string> args = q.args;
            args.insert(args.end(), {"--rows", "0"});
            const ProgramOutput r = run(login(args), Password);
            adminSql("set global sql_mode = '" + mode + "';");
            EXPECT_EQ(r.out, "连接成功\n查询结果：" + std::to_string(expected) + " 条\n")
                << q.label << ", sql_mode " << mode << extra << ": " << r.err;
            EXPECT_EQ(r.status, 0) << q.label;
        }
    }
    // The look-alikes are there: a wrong reading would count them.
    EXPECT_EQ(adminCount("select count(*) from ie.ielog where instr(ip, '192.168.1.20')"), 9);
    EXPECT_EQ(adminCount("select count(*) from ie.ielog where instr(url, 'backslash')"), 1);
    adminSql("delete from ie.ielog where name like 'Q-%';");
}

// The bounds reach the server as datetime literals compared with time as it stands, so an
// index on time serves them: on such a table the plan reads a range of that index.
TEST_F(NavlookSearch, TheBoundsAreARangeOfAnIndexOnTime) {
    adminSql("drop database if exists navlook_indexed;"
             "create database navlook_indexed;"
             "create table navlook_indexed.ielog (id int auto_increment primary key, time datetime,"
             " name varchar(64), url varchar(2048), ip varchar(15), mac varchar(17),"
             " key by_time (time)) character set utf8mb4;"
             "insert into navlook_indexed.ielog (time, name, url, ip, mac)"
             " select '2026-01-01' + interval seq minute, concat('PC-', seq % 26), 'http://x/',"
             " '10.0.0.1', 'AA' from ie.seq_1_to_20000;"
             "analyze table navlook_indexed.ielog;");
    struct PlanCase {
        std::vector<std::string> args;
        const char* type; // EXPLAIN's access type
    };
    const PlanCase cases[] = {
        {{"--since", "2026-01-05", "--until", "2026-01-06"}, "range"},
        {{"--since", "2026-01-13 10:00"}, "range"},
        {{"--until", "20260101120000", "--name", "PC-1"}, "range"},
    };
    for (const PlanCase& c : cases) {
        const TParsedOptions parsed = parseSearchOptions(c.args);
        ASSERT_EQ(parsed.error, "");
        const TSearchQuery query =
            BuildSearchQuery(parsed.options.request, [](const std::string& v) { return v; });
        std::istringstream plan(adminSql("use navlook_indexed; explain " + query.Text));
        std::string id, selectType, table, type, possibleKeys, key;
        std::getline(plan, id, '\t');
        std::getline(plan, selectType, '\t');
        std::getline(plan, table, '\t');
        std::getline(plan, type, '\t');
        std::getline(plan, possibleKeys, '\t');
        std::getline(plan, key, '\t');
        EXPECT_EQ(type, c.type) << query.Text;
        EXPECT_EQ(key, "by_time") << query.Text;
    }
    adminSql("drop database navlook_indexed;");
}

// The mariadb client's habits: an extra option file before the user's own, the options
// that the files give shown with no password in the clear, and the protocol named.
TEST_F(NavlookSearch, TheMariadbClientsHabits) {
    const std::string myCnf = Dir + "/.my.cnf", extra = Dir + "/extra.cnf";
    writeFile(myCnf, "[client]\nuser = orv\npassword = \"navlook-test\"\n");
    writeFile(extra, "[client-server]\nuser=navlook_one_column\nport=1\n[navlook-search]\n"
                     "loose_passw=one-column\n");
    // Read after the system's files and before ~/.my.cnf, whose user and password win.
    ProgramOutput r = run({"--defaults-extra-file", extra, "--name", "LAB"});
    EXPECT_EQ(std::make_tuple(r.status, r.out, r.err),
              std::make_tuple(0, "连接成功\n查询结果：1 条\n" + LabLine, std::string()));
    r = run({"--defaults-extra-file=" + extra, "--print-defaults"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::string printed = "--user=navlook_one_column\n--port=1\n--loose_passw=*****\n"
                                "--user=orv\n--password=*****\n";
    EXPECT_TRUE(r.out.ends_with(printed)) << r.out; // after whatever /etc holds
    EXPECT_EQ(r.out.find("navlook-test"), std::string::npos);
    EXPECT_EQ(r.out.find("one-column"), std::string::npos);
    r = run({"--defaults-file=" + extra, "--print-defaults"});
    EXPECT_EQ(r.out, "--user=navlook_one_column\n--port=1\n--loose_passw=*****\n");
    r = run({"--no-defaults", "--print-defaults"});
    EXPECT_EQ(std::make_tuple(r.status, r.out, r.err),
              std::make_tuple(0, std::string(), std::string()));
    std::remove(myCnf.c_str());
    std::remove(extra.c_str());

    // TCP to localhost: the search gets there with the library's socket pointing nowhere.
    WithoutSocketVariable = true;
    ExtraEnvironment = {"MYSQL_UNIX_PORT=/nonexistent/mysqld.sock"};
    const std::string port = std::to_string(testServer().port);
    r = run(login({"--protocol", "TCP", "--port", port, "--tls", "disabled", "--name", "LAB"}),
            Password);
    EXPECT_EQ(std::make_tuple(r.status, r.out, r.err),
              std::make_tuple(0, "连接成功\n查询结果：1 条\n" + LabLine, std::string()));
    r = run(login({"--protocol", "socket", "--port", port, "--name", "LAB"}), Password);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "navlook-search: connect: 2002 (HY000) Can't connect to local server through "
                     "socket '/nonexistent/mysqld.sock' (2)\n");
    ExtraEnvironment.clear();
    WithoutSocketVariable = false;
}

// A value that a spreadsheet would run as a formula reaches it as text, after the mark.
TEST_F(NavlookSearch, CsvForASpreadsheet) {
    adminSql("INSERT INTO ie.ielog (time, name, url) VALUES ('2007-03-22 00:00:00', "
             "'=cmd|''/C calc''!A0', '财务-2');");
    const std::vector<std::string> day = {"--time", "=2007-03-22", "--format", "csv", "-q"};
    std::vector<std::string> args = login(day);
    ProgramOutput plain = run(args, Password);
    args.push_back("--spreadsheet");
    ProgramOutput spreadsheet = run(args, Password);
    adminSql("DELETE FROM ie.ielog WHERE time = '2007-03-22 00:00:00';");
    EXPECT_EQ(plain.out, "time,name,url\r\n2007-03-22 00:00:00,=cmd|'/C calc'!A0,财务-2\r\n");
    EXPECT_EQ(spreadsheet.out,
              "\xEF\xBB\xBFtime,name,url\r\n2007-03-22 00:00:00,'=cmd|'/C calc'!A0,财务-2\r\n");
}
