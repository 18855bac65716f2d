// navlook-search started the way scripts and hostile callers start it: standard
// descriptors closed, its output a pipe whose reader has gone, a password line that is
// no password, a settings path that holds no settings file.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/support/program_run.h"

using testsupport::RunSetup;
using testsupport::Stream;

namespace {

const std::string Password = "navlook-test\n";
// login() puts these in front of a case's own arguments. With --password-stdin among them, a run
// needs a password line on standard input, and one that finds none is expected to end with status
// 2.
const std::vector<std::string> Login = {"--host", "localhost", "--user", "orv", "--password-stdin"};
const std::string CannotWrite = "navlook-search: cannot write standard output\n";
// The single row that --name LAB finds, in the order of the lines format: connect line, count
// line, result line. Output is compared byte for byte, so the %25 in the address must come out
// undecoded.
const std::string LabLines =
    "连接成功\n查询结果：1 条\n"
    "日期：2007-03-17 10:30:00 - 机器名：LAB-7 - 网址：https://example.net/search?q=100%25\n";
// What --name PC-A finds. The case that uses it adds the time filter <200801010000, which leaves
// all three rows in, as they date from March 2007.
const std::string ThreeRows =
    "连接成功\n查询结果：3 条\n"
    "日期：2007-03-15 23:00:00 - 机器名：PC-A01 - 网址：http://www.example.com/index.html\n"
    "日期：2007-03-16 08:15:30 - 机器名：PC-A02 - 网址：http://news.example.org/today\n"
    "日期：2007-03-17 12:00:00 - 机器名：PC-A01 - 网址：http://www.example.com/about\n";
// Rows of the fake client's made-up result for `| head -1`: far more than one buffer.
constexpr long long LongListing = 2000000;

// Works on a copy, so that Login stays the same for the next case.
std::vector<std::string> login(std::vector<std::string> more) {
    std::vector<std::string> args = Login;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// A file that cannot be opened gives an empty list and no error, so callers check the size before
// they index.
std::vector<std::string> readLines(const std::string& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

// Each test gets a fresh temporary folder, which also goes to the program runner. The settings
// file, the fake client's event files and the bus socket all live below it, so nothing carries
// over from one test to the next.
class Faults : public ::testing::Test {
  protected:
    void SetUp() override { FDir = testsupport::makeTempFolder("navlook-faults"); }
    void TearDown() override { testsupport::removeFolder(FDir); }
    testsupport::RunResult run(const RunSetup& setup) {
        return testsupport::runProgram("navlook-search", setup, FDir);
    }
    std::string settingsFile() const { return FDir + "/navlook/navlook.conf"; }
    std::string FDir;
};

// One run and what it must leave behind. Both output texts are compared whole, so an empty err
// means that not a single warning was written.
struct StreamCase {
    const char* label;
    RunSetup setup;
    int status;
    std::string out;
    std::string err;
};

TEST_F(Faults, ClosedDescriptorsAndPipes) {
    const auto setup = [](std::vector<std::string> args, Stream in, Stream out, Stream err,
                          std::vector<std::string> env = {}) {
        RunSetup s;
        s.args = std::move(args);
        s.input = Password;
        s.in = in, s.out = out, s.err = err;
        s.env = std::move(env);
        return s;
    };
    const std::string events = FDir + "/fake-events";
    const std::string recordEvents = FDir + "/fake-events-tsv";
    const std::vector<StreamCase> cases = {
        {"stdout closed",
         setup(login({"--name", "PC-A"}), Stream::file, Stream::closed, Stream::file), 1, "",
         "navlook-search: standard output is closed\n"},
        // The warning about a time's digits must not go into the server connection.
        {"stderr closed, with a warning",
         setup(login({"--time", "<200801010000", "--name", "PC-A"}), Stream::file, Stream::file,
               Stream::closed),
         0, ThreeRows, ""},
        {"stdin closed, password from stdin",
         setup(login({"--name", "LAB"}), Stream::closed, Stream::file, Stream::file), 2, "",
         "navlook-search: no password line on standard input\n"},
        {"closed pipe",
         setup(login({"--name", "LAB"}), Stream::file, Stream::closedPipe, Stream::file), 1, "",
         CannotWrite},
        {"closed pipe, library that is no library",
         setup(login({"--library", "/etc/passwd"}), Stream::file, Stream::closedPipe, Stream::file),
         1, "", CannotWrite},
        {"closed pipe, --help", setup({"--help"}, Stream::file, Stream::closedPipe, Stream::file),
         1, "", CannotWrite},
        {"| head -1 on a long listing",
         setup(login({"--library", FAKE_CLIENT_COMPLETE, "--rows", std::to_string(LongListing)}),
               Stream::file, Stream::firstLine, Stream::file,
               {"FAKE_CLIENT_SYNTHETIC_ROWS=" + std::to_string(LongListing),
                "FAKE_CLIENT_EVENTS=" + events}),
         1, "连接成功\n", CannotWrite},
        {"| head -1 on a long tsv listing",
         setup(login({"--library", FAKE_CLIENT_COMPLETE, "--rows", "all", "--format", "tsv",
                      "--skip-column-names"}),
               Stream::file, Stream::firstLine, Stream::file,
               {"FAKE_CLIENT_SYNTHETIC_ROWS=" + std::to_string(LongListing),
                "FAKE_CLIENT_EVENTS=" + recordEvents}),
         1, "\\N\t\\N\t\\N\n", "连接成功\n查询结果：-1 条\n" + CannotWrite},
    };
    for (const StreamCase& c : cases) {
        const testsupport::RunResult r = run(c.setup);
        EXPECT_TRUE(r.exited) << c.label << ": ended by signal " << r.signal;
        EXPECT_EQ(r.status, c.status) << c.label;
        EXPECT_EQ(r.out, c.out) << c.label;
        EXPECT_EQ(r.err, c.err) << c.label;
    }
    // The lines wait for the listing's end, which alone tells whether they stand: the
    // search read every listed row (and the rows of its character-set check and of the
    // server's count) though its output had gone, and released the library.
    const std::vector<std::string> fakeEvents = readLines(events);
    ASSERT_EQ(fakeEvents.size(), 3u);
    const long long fetched = std::stoll(fakeEvents[1].substr(std::string("fetched ").size()));
    EXPECT_EQ(fetched, LongListing + 2);
    // Records go out as they arrive and the count after them: once the output is gone
    // nothing read later could show, so the search stops reading well before the end.
    const std::vector<std::string> recordFakeEvents = readLines(recordEvents);
    ASSERT_EQ(recordFakeEvents.size(), 3u);
    const long long recordsFetched =
        std::stoll(recordFakeEvents[1].substr(std::string("fetched ").size()));
    EXPECT_LT(recordsFetched, LongListing / 10);
}

// One password input and one state of the settings path, with the result they must give. The
// settings function runs once the settings folder exists and may put anything at the path, or
// replace the folder itself.
struct InputCase {
    const char* label;
    std::string input;
    std::string inputPath;
    // Returns nothing because the ASSERT macros need a void function. A failed one leaves just
    // this function; the case still runs and its own checks follow.
    std::function<void(const std::string& settingsFile)> settings;
    int status;
    std::string out;
    std::string err; // "%s" stands for the settings file's path, "%n" for its folder's
};

TEST_F(Faults, PasswordAndSettingsInputs) {
    const auto noSettings = [](const std::string&) {};
    const auto settingsText = [](std::string text) {
        return [text](const std::string& file) { std::ofstream(file) << text; };
    };
    const std::string noPassword = "navlook-search: no password line on standard input\n";
    const std::vector<InputCase> cases = {
        {"no line at all", "", "", noSettings, 2, "", noPassword},
        {"a NUL byte in the line", std::string("navlook-test\0junk\n", 18), "", noSettings, 2, "",
         "navlook-search: the password line on standard input holds a NUL byte\n"},
        {"/dev/zero", "", "/dev/zero", noSettings, 2, "",
         "navlook-search: the password line on standard input holds a NUL byte\n"},
        {"a line over 64 KiB", std::string(64 * 1024 + 1, 'p') + "\n", "", noSettings, 2, "",
         "navlook-search: the password line on standard input is longer than 64 KiB\n"},
        {"a final CR without a line end", "navlook-test\r", "", noSettings, 0, LabLines, ""},
        {"settings: a FIFO", Password, "",
         [](const std::string& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, 0, LabLines,
         "navlook-search: settings file %s ignored: not a regular file; tls defaults to "
         "verify-identity\n"},
        {"settings: a folder", Password, "",
         [](const std::string& file) { ASSERT_EQ(mkdir(file.c_str(), 0700), 0); }, 0, LabLines,
         "navlook-search: settings file %s ignored: not a regular file; tls defaults to "
         "verify-identity\n"},
        {"settings: 3 GiB", Password, "",
         [](const std::string& file) {
             std::ofstream{file};
             ASSERT_EQ(truncate(file.c_str(), 3ll << 30), 0);
         },
         0, LabLines,
         "navlook-search: settings file %s ignored: larger than 1 MiB; tls defaults to "
         "verify-identity\n"},
        // Passed over or refused, and the session then at its strictest (over the local
        // socket, which needs no TLS, it still connects).
        {"settings: a tls= that is not UTF-8", Password, "",
         settingsText("[connection]\ntls=verify-identit\xe9\n"), 0, LabLines,
         "navlook-search: setting tls='verify-identit\\xe9' is not valid; using verify-identity\n"},
        {"settings: writable by others", Password, "",
         [](const std::string& file) {
             std::ofstream(file) << "[connection]\ntls=disabled\n";
             ASSERT_EQ(chmod(file.c_str(), 0666), 0);
         },
         0, LabLines,
         "navlook-search: settings file %s ignored: writable by its group or by others; tls "
         "defaults "
         "to verify-identity\n"},
        {"settings: a loop of symbolic links", Password, "",
         [](const std::string& file) { ASSERT_EQ(symlink(file.c_str(), file.c_str()), 0); }, 0,
         LabLines,
         "navlook-search: settings file %s ignored: cannot be opened: Too many levels of symbolic "
         "links; tls defaults to verify-identity\n"},
        // There, though open finds no file: passed over as well.
        {"settings: a symbolic link to nothing", Password, "",
         [](const std::string& file) {
             ASSERT_EQ(symlink((file + ".gone").c_str(), file.c_str()), 0);
         },
         0, LabLines,
         "navlook-search: settings file %s ignored: cannot be opened: No such file or directory "
         "(%s is a symbolic link to nothing); tls defaults to verify-identity\n"},
        {"settings: the folder a symbolic link to nothing", Password, "",
         [](const std::string& file) {
             const std::string folder = file.substr(0, file.rfind('/'));
             ASSERT_EQ(rmdir(folder.c_str()), 0);
             ASSERT_EQ(symlink((folder + ".gone").c_str(), folder.c_str()), 0);
         },
         0, LabLines,
         "navlook-search: settings file %s ignored: cannot be opened: No such file or directory "
         "(%n is a symbolic link to nothing); tls defaults to verify-identity\n"},
        {"settings: a file where the folder should be", Password, "",
         [](const std::string& file) {
             const std::string folder = file.substr(0, file.rfind('/'));
             ASSERT_EQ(rmdir(folder.c_str()), 0);
             std::ofstream(folder) << "[connection]\ntls=disabled\n";
         },
         0, LabLines,
         "navlook-search: settings file %s ignored: cannot be opened: Not a directory (%n is not a "
         "folder); tls defaults to verify-identity\n"},
        // Named, and otherwise no different from a file without them.
        {"settings: a key and a group that nothing reads", Password, "",
         settingsText("[connection]\nHost=elsewhere\n[Connection]\nhost=elsewhere\n"), 0, LabLines,
         "navlook-search: setting Host is not understood; ignored\n"
         "navlook-search: group [Connection] is not understood; ignored\n"},
        // One about encryption may have asked for more than the mode without it.
        {"settings: a TLS key and a TLS key of a group that nothing reads", Password, "",
         settingsText("[connection]\nTLS=disabled\n[Connection]\ntls=disabled\n"), 2, "",
         "navlook-search: setting TLS is not understood; no search connects with it\n"
         "navlook-search: group [Connection] is not understood; ignored\n"
         "navlook-search: setting tls of the group [Connection] is not understood (the settings "
         "are those of [connection]); no search connects with it\n"},
        {"settings: bad waits", Password, "",
         settingsText("[connection]\nconnect_timeout=soon\nread_timeout=-1\n"), 0, LabLines,
         "navlook-search: setting connect_timeout='soon' is not valid; ignored\n"
         "navlook-search: setting read_timeout='-1' is not valid; ignored\n"},
    };
    for (const InputCase& c : cases) {
        testsupport::removeFolder(FDir + "/navlook");
        ASSERT_EQ(mkdir((FDir + "/navlook").c_str(), 0700), 0);
        c.settings(settingsFile());
        RunSetup setup;
        setup.args = login({"--name", "LAB"});
        setup.input = c.input;
        setup.inputPath = c.inputPath;
        setup.deadlineSeconds = 60;
        const testsupport::RunResult r = run(setup);
        std::string err = c.err;
        const std::string file = settingsFile();
        for (const auto& [mark, path] :
             {std::pair{"%s", file}, std::pair{"%n", file.substr(0, file.rfind('/'))}})
            for (auto at = err.find(mark); at != std::string::npos;
                 at = err.find(mark, at + path.size()))
                err.replace(at, 2, path);
        EXPECT_TRUE(r.exited) << c.label << ": ended by signal " << r.signal;
        EXPECT_FALSE(r.killed) << c.label;
        EXPECT_EQ(r.status, c.status) << c.label;
        EXPECT_EQ(r.out, c.out) << c.label;
        EXPECT_EQ(r.err, err) << c.label;
    }
}

// A session bus that takes connections and never answers: whether the program came to it
// shows in its queue of connections, not in a time.
class SilentBus {
  public:
    explicit SilentBus(const std::string& path) {
        // Close-on-exec keeps the socket out of the program under test, which would otherwise
        // inherit it when started.
        FFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // At most one byte less than the array holds is copied, and the address was zeroed, so the
        // path stays terminated. A longer path would be cut short.
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        EXPECT_EQ(bind(FFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // The kernel completes connections to a listening socket before anyone accepts them, so
        // the program can connect although accept is never called.
        EXPECT_EQ(listen(FFd, 8), 0);
    }
    ~SilentBus() { close(FFd); }
    // A listening socket polls as readable while a connection waits in its queue. The zero timeout
    // makes this a look at the present state, so it means something only after the program has
    // ended.
    bool visited() const {
        pollfd p{FFd, POLLIN, 0};
        return poll(&p, 1, 0) == 1;
    }

  private:
    int FFd = -1;
};

TEST_F(Faults, KeyringIsAskedOnlyWhenItsPasswordIsUsed) {
    for (const bool fromStdin : {true, false}) {
        // Listening before the program starts and made anew for each round, so a connection from
        // the first run cannot count for the second.
        SilentBus bus(FDir + "/bus");
        RunSetup setup;
        setup.args = {"--host", "localhost", "--user", "orv", "--name", "LAB"};
        if (fromStdin) setup.args.push_back("--password-stdin");
        // Given in both rounds, so that the option alone decides where the password comes from.
        setup.input = Password;
        setup.env = {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + FDir + "/bus"};
        setup.deadlineSeconds = 60;
        const testsupport::RunResult r = run(setup);
        EXPECT_EQ(bus.visited(), !fromStdin)
            << (fromStdin ? "with" : "without") << " --password-stdin";
        // Without the option the bus gives no answer, hence no password, and the run must end with
        // status 1 by itself.
        EXPECT_EQ(r.status, fromStdin ? 0 : 1);
        // Closing a bound socket leaves its file in place, and the next round's bind to the same
        // path would fail on it.
        unlink((FDir + "/bus").c_str());
    }
}

} // namespace
