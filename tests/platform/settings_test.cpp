// The connection settings: the INI file in the user's config folder, and the password
// from the desktop keyring (a throwaway Secret Service started by with-keyring).
#include "platform/session_bus.h"
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using platform::ConnectionSettings;
using platform::readConnectionSettings;

namespace {

fs::path makeTempDir() {
    std::string pattern = (fs::temp_directory_path() / "navlook-settings.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Set by with-keyring: "gnome-keyring", or "none" for a bus without a Secret Service.
std::string busUnderTest() {
    const char* mode = std::getenv("NAVLOOK_TEST_KEYRING");
    return mode != nullptr ? mode : "";
}
bool inKeyringSession() {
    return busUnderTest() == "gnome-keyring";
}

// The process-wide part: QSettings takes the config folder once per process, so it is
// set before any test runs. Outside a keyring session no test may reach a real bus.
class ConfigHome : public testing::Environment {
  public:
    void SetUp() override {
        dir = makeTempDir();
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        if (busUnderTest().empty()) {
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
            unsetenv("XDG_RUNTIME_DIR");
        }
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};
ConfigHome* const TestConfigHome =
    static_cast<ConfigHome*>(testing::AddGlobalTestEnvironment(new ConfigHome));

class TempDir : public testing::Test {
  protected:
    void TearDown() override { fs::remove_all(FDir); }
    fs::path FDir = makeTempDir();
};

// The default file follows XDG_CONFIG_HOME, and reading it creates nothing.
TEST(SettingsFile, IsInTheUsersConfigFolder) {
    const fs::path expected = TestConfigHome->dir / "navlook" / "navlook.conf";
    EXPECT_EQ(platform::connectionSettingsFile(), expected.string());

    const ConnectionSettings none = readConnectionSettings();
    EXPECT_FALSE(none.key("host"));
    EXPECT_FALSE(none.key("user"));
    EXPECT_FALSE(none.password);
    EXPECT_FALSE(fs::exists(TestConfigHome->dir / "navlook")) << "reading wrote a file";

    writeFile(expected, "[connection]\nhost=192.0.2.7\nuser=alice\n");
    const ConnectionSettings read = readConnectionSettings();
    EXPECT_EQ(read.key("host"), "192.0.2.7");
    EXPECT_EQ(read.key("user"), "alice");
    EXPECT_FALSE(read.password);
    fs::remove_all(TestConfigHome->dir / "navlook");
}

struct IniCase {
    const char* what;
    std::optional<std::string> content; // no file at all when absent
    std::optional<std::string> host;
    std::optional<std::string> user;
};

class IniFile : public TempDir, public testing::WithParamInterface<IniCase> {};

TEST_P(IniFile, GivesTheConnectionKeys) {
    const IniCase& c = GetParam();
    const fs::path file = FDir / "navlook.conf";
    if (c.content) writeFile(file, *c.content);
    const ConnectionSettings read = readConnectionSettings(file.string());
    EXPECT_EQ(read.key("host"), c.host);
    EXPECT_EQ(read.key("user"), c.user);
    EXPECT_FALSE(read.password);
    EXPECT_FALSE(read.key("password"));
    EXPECT_EQ(fs::exists(file), c.content.has_value()) << "reading changed the files";
}

const std::string Utf8User = "\xE5\xBC\xA0\xE4\xB8\x89"; // 张三

INSTANTIATE_TEST_SUITE_P(
    Cases, IniFile,
    testing::Values(
        IniCase{"no file", std::nullopt, std::nullopt, std::nullopt},
        IniCase{"empty file", "", std::nullopt, std::nullopt},
        IniCase{"both keys", "[connection]\nhost=10.1.2.3\nuser=alice\n", "10.1.2.3", "alice"},
        IniCase{"host only", "[connection]\nhost=db.example.org\n", "db.example.org", std::nullopt},
        IniCase{"keys outside the group", "host=10.1.2.3\nuser=alice\n", std::nullopt,
                std::nullopt},
        IniCase{"another group", "[server]\nhost=10.1.2.3\n", std::nullopt, std::nullopt},
        IniCase{"set but empty", "[connection]\nhost=\nuser=\n", "", ""},
        IniCase{"UTF-8", "[connection]\nuser=" + Utf8User + "\n", std::nullopt, Utf8User},
        IniCase{"byte-order mark", "\xEF\xBB\xBF[connection]\nhost=10.1.2.3\n", "10.1.2.3",
                std::nullopt},
        IniCase{"quoted blanks", "[connection]\nuser=\" orv \"\n", std::nullopt, " orv "},
        IniCase{"unquoted comma", "[connection]\nhost=a,b\n", "a,b", std::nullopt},
        IniCase{"a password key is no password", "[connection]\npassword=secret\n", std::nullopt,
                std::nullopt},
        IniCase{"not an INI file",
                std::string("\x7f"
                            "ELF\x01\x00\xff\xfe",
                            8),
                std::nullopt, std::nullopt}),
    [](const testing::TestParamInfo<IniCase>& info) {
        std::string name;
        for (const char* p = info.param.what; *p != '\0'; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST_F(TempDir, UnreadableSettingsAreAbsent) {
    fs::create_directories(FDir / "navlook.conf"); // a folder where the file should be
    const ConnectionSettings read = readConnectionSettings((FDir / "navlook.conf").string());
    EXPECT_FALSE(read.key("host"));
    EXPECT_FALSE(read.key("user"));
}

// What may stand at the file's path instead of a small settings file: each is passed
// over whole, at once, and says why; a file at the limit is still read.
struct FileCase {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::optional<std::string> problem;
    std::optional<std::string> host;
};

TEST_F(TempDir, FilesThatAreNoSettingsArePassedOverWithTheReason) {
    const std::string settings = "[connection]\nhost=db.test\n";
    const auto padded = [&settings](long size) {
        return [&settings, size](const fs::path& file) {
            writeFile(file, settings + "#" + std::string(size - settings.size() - 2, 'x') + "\n");
        };
    };
    const std::vector<FileCase> cases = {
        {"folder", [](const fs::path& file) { fs::create_directories(file); }, "not a regular file",
         std::nullopt},
        {"FIFO", [](const fs::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); },
         "not a regular file", std::nullopt},
        {"3 GiB, sparse",
         [](const fs::path& file) {
             writeFile(file, "");
             fs::resize_file(file, 3ull << 30);
         },
         "larger than 1 MiB", std::nullopt},
        {"1 MiB and a byte", padded(platform::MaxSettingsFileBytes + 1), "larger than 1 MiB",
         std::nullopt},
        {"exactly 1 MiB", padded(platform::MaxSettingsFileBytes), std::nullopt, "db.test"},
    };
    for (const FileCase& c : cases) {
        const fs::path file = FDir / c.what / "navlook.conf";
        fs::create_directories(file.parent_path());
        c.make(file);
        const ConnectionSettings read = platform::readConnectionFile(file.string());
        EXPECT_EQ(read.fileProblem, c.problem) << c.what;
        EXPECT_EQ(read.key("host"), c.host) << c.what;
    }
}

// What the file reader makes of a file, read by a user to whom the file's permissions
// apply: the test's own, or nobody's when the test runs as root, whom no mode keeps out.
struct ReadOutcome {
    std::optional<std::string> problem;
    std::optional<std::string> tls;
};

std::string encodeOptional(const std::optional<std::string>& text) {
    return text ? "1" + *text + '\0' : std::string("0", 1) + '\0';
}

std::optional<std::string> decodeOptional(const std::string& bytes, std::size_t& at) {
    const std::size_t end = bytes.find('\0', at);
    if (end == std::string::npos) return std::nullopt;
    std::optional<std::string> text;
    if (bytes[at] == '1') text = bytes.substr(at + 1, end - at - 1);
    at = end + 1;
    return text;
}

ReadOutcome readAs(bool unprivileged, const fs::path& file) {
    if (!unprivileged || geteuid() != 0) {
        const ConnectionSettings read = platform::readConnectionFile(file.string());
        return {read.fileProblem, read.key("tls")};
    }
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        constexpr uid_t Nobody = 65534;
        if (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0) _exit(2);
        const ConnectionSettings read = platform::readConnectionFile(file.string());
        const std::string answer =
            encodeOptional(read.fileProblem) + encodeOptional(read.key("tls"));
        _exit(write(fds[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size())
                  ? 0
                  : 3);
    }
    close(fds[1]);
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the unprivileged reader failed");
    std::size_t at = 0;
    ReadOutcome outcome;
    outcome.problem = decodeOptional(answer, at);
    outcome.tls = decodeOptional(answer, at);
    return outcome;
}

// A file that is there but cannot be read, or that someone else could have written, is
// passed over whole with the reason: it must not be taken for no file (its tls= may ask
// for more than the default), nor read as it stands.
TEST_F(TempDir, FilesThatCannotBeReadOrTrustedArePassedOverWithTheReason) {
    const std::string disabled = "[connection]\ntls=disabled\n";
    const auto withMode = [&disabled](mode_t mode) {
        return [&disabled, mode](const fs::path& file) {
            writeFile(file, disabled);
            ASSERT_EQ(chmod(file.c_str(), mode), 0);
        };
    };
    struct TrustCase {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::optional<std::string> problem;
        std::optional<std::string> tls;
        bool unprivileged; // read as nobody where the test runs as root
    };
    const std::vector<TrustCase> cases = {
        {"mode 000", withMode(0), "cannot be opened: Permission denied", std::nullopt, true},
        {"a folder that cannot be searched",
         [&disabled](const fs::path& file) {
             writeFile(file, disabled);
             ASSERT_EQ(chmod(file.parent_path().c_str(), 0600), 0);
         },
         "cannot be opened: Permission denied", std::nullopt, true},
        {"a loop of symbolic links",
         [](const fs::path& file) { fs::create_symlink(file.filename(), file); },
         "cannot be opened: Too many levels of symbolic links", std::nullopt, false},
        {"writable by others", withMode(0646), "writable by its group or by others", std::nullopt,
         false},
        {"writable by its group", withMode(0664), "writable by its group or by others",
         std::nullopt, false},
        // Root's own file, read by someone else.
        {"owned by another user",
         [](const fs::path& file) { fs::create_symlink("/etc/passwd", file); },
         "owned by another user (uid 0)", std::nullopt, true},
        {"read only, the user's own", withMode(0400), std::nullopt, "disabled", false},
        {"no file, nor its folder", [](const fs::path&) {}, std::nullopt, std::nullopt, false},
    };
    ASSERT_EQ(chmod(FDir.c_str(), 0755), 0);
    for (const TrustCase& c : cases) {
        const fs::path folder = FDir / c.what;
        fs::create_directories(folder);
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
        const fs::path file = std::string(c.what) == "no file, nor its folder"
                                  ? folder / "navlook" / "navlook.conf"
                                  : folder / "navlook.conf";
        c.make(file);
        const ReadOutcome read = readAs(c.unprivileged, file);
        EXPECT_EQ(read.problem, c.problem) << c.what;
        EXPECT_EQ(read.tls, c.tls) << c.what;
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    }
}

// A value that is not UTF-8 is kept as its bytes, so that it is judged (a mode refused, a
// file name used as it stands) rather than dropped as if it were not there.
TEST_F(TempDir, ValuesThatAreNotUtf8AreKeptAsBytes) {
    writeFile(FDir / "navlook.conf",
              "[connection]\ntls=verify-identit\xe9\ntls_ca=/etc/ca-\xff.pem\n"
              "server_public_key=\"/etc/key \xfe.pem\"\n");
    const ConnectionSettings read = platform::readConnectionFile((FDir / "navlook.conf").string());
    EXPECT_EQ(read.fileProblem, std::nullopt);
    EXPECT_EQ(read.key("tls"), "verify-identit\xe9");
    EXPECT_EQ(read.key("tls_ca"), "/etc/ca-\xff.pem");
    EXPECT_EQ(read.key("server_public_key"), "/etc/key \xfe.pem");
}

// A Unix socket that accepts connections and never answers: a bus that hangs.
class SilentSocket {
  public:
    explicit SilentSocket(const fs::path& path) {
        FFd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.string().copy(address.sun_path, sizeof address.sun_path - 1);
        if (FFd < 0 || bind(FFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(FFd, 8) != 0)
            throw std::runtime_error("cannot listen on " + path.string());
    }
    ~SilentSocket() { close(FFd); }
    int fd() const { return FFd; }

  private:
    int FFd = -1;
};

// A bus that lets a client in and then never answers its greeting ("Hello"), which
// the bus library cannot cancel. Serves one connection from a thread of its own.
class MuteBus {
  public:
    explicit MuteBus(const fs::path& path) : FSocket(path), FListener(FSocket.fd()) {
        FThread = std::thread([this] { serve(); });
    }
    ~MuteBus() {
        shutdown(FListener, SHUT_RDWR); // ends a pending accept
        if (FClient >= 0) shutdown(FClient, SHUT_RDWR);
        FThread.join();
        if (FClient >= 0) close(FClient);
    }

  private:
    void serve() {
        FClient = accept(FListener, nullptr, nullptr);
        if (FClient < 0) return;
        std::string input;
        char buffer[512];
        bool begun = false;
        for (ssize_t n; (n = read(FClient, buffer, sizeof buffer)) > 0;) {
            if (begun) continue; // the greeting and whatever follows: no answer
            input.append(buffer, static_cast<size_t>(n));
            for (size_t end; !begun && (end = input.find("\r\n")) != std::string::npos;) {
                const std::string line = input.substr(0, end);
                input.erase(0, end + 2);
                if (line.ends_with("AUTH")) // which mechanisms?
                    say("REJECTED EXTERNAL\r\n");
                else if (line.ends_with("AUTH EXTERNAL")) // no identity given yet
                    say("DATA\r\n");
                else if (line.find("AUTH EXTERNAL") != std::string::npos ||
                         line.starts_with("DATA"))
                    say("OK 0123456789abcdef0123456789abcdef\r\n");
                else if (line == "NEGOTIATE_UNIX_FD")
                    say("AGREE_UNIX_FD\r\n");
                else if (line == "BEGIN")
                    begun = true;
                else
                    say("ERROR\r\n");
            }
        }
    }
    void say(const std::string& text) { (void)!write(FClient, text.data(), text.size()); }

    SilentSocket FSocket;
    int FListener;
    int FClient = -1;
    std::thread FThread;
};

struct BusCase {
    const char* what;
    const char* busAddress;    // DBUS_SESSION_BUS_ADDRESS; unset when null
    bool runtimeDirWithSocket; // XDG_RUNTIME_DIR holding a "bus" socket that never answers
};

class NoKeyring : public TempDir, public testing::WithParamInterface<BusCase> {
  protected:
    void TearDown() override {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        unsetenv("XDG_RUNTIME_DIR");
        TempDir::TearDown();
    }
};

// Without a usable keyring the password is absent, the file settings are still read,
// and nothing hangs (a hang fails the test by its time-out).
TEST_P(NoKeyring, LeavesThePasswordAbsent) {
    if (!busUnderTest().empty()) GTEST_SKIP() << "needs the process without a bus";
    const BusCase& c = GetParam();
    std::optional<SilentSocket> silent;
    std::optional<MuteBus> mute;
    if (c.runtimeDirWithSocket) {
        silent.emplace(FDir / "bus");
        setenv("XDG_RUNTIME_DIR", FDir.c_str(), 1);
    }
    if (c.busAddress != nullptr) {
        std::string address = c.busAddress;
        if (address == "silent") {
            silent.emplace(FDir / "silent");
            address = "unix:path=" + (FDir / "silent").string();
        } else if (address == "mute") {
            mute.emplace(FDir / "mute");
            address = "unix:path=" + (FDir / "mute").string();
        }
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
    writeFile(FDir / "navlook.conf", "[connection]\nhost=localhost\n");
    const ConnectionSettings read = readConnectionSettings((FDir / "navlook.conf").string());
    EXPECT_EQ(read.key("host"), "localhost");
    EXPECT_FALSE(read.password);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoKeyring,
    testing::Values(BusCase{"no_bus_at_all", nullptr, false},
                    BusCase{"address_of_nothing", "unix:path=/nonexistent/navlook/bus", false},
                    BusCase{"malformed_address", "not a bus address", false},
                    BusCase{"kept_from_launching", platform::NoSessionBusAddress, false},
                    BusCase{"bus_that_never_answers", "silent", false},
                    BusCase{"runtime_bus_that_never_answers", nullptr, true},
                    // Last: the bus library keeps this process's bus connection after it.
                    BusCase{"bus_that_never_greets", "mute", false}),
    [](const testing::TestParamInfo<BusCase>& info) { return std::string(info.param.what); });

TEST(BusWithoutSecretService, LeavesThePasswordAbsent) {
    if (busUnderTest() != "none") GTEST_SKIP() << "runs inside with-keyring --no-secret-service";
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
    const ConnectionSettings settings = readConnectionSettings(platform::KeyringUnlock::ask);
    EXPECT_FALSE(settings.password);
    EXPECT_TRUE(settings.keyringProblem.starts_with("no Secret Service on the session bus"))
        << settings.keyringProblem;
}

// Stores a password exactly as the README tells a user to.
void storePassword(const std::string& user, const std::string& password) {
    const std::string command =
        "secret-tool store --label='NAVLOOK password' service navlook user '" + user + "'";
    FILE* pipe = popen(command.c_str(), "w");
    ASSERT_NE(pipe, nullptr);
    fwrite(password.data(), 1, password.size(), pipe);
    ASSERT_EQ(pclose(pipe), 0) << command;
}

void run(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

class Keyring : public TempDir {
  protected:
    void SetUp() override {
        if (!inKeyringSession()) GTEST_SKIP() << "runs inside with-keyring";
        run("secret-tool clear service navlook || true"); // fails when there is none
    }
    ConnectionSettings readWithIni(const std::string& ini) {
        writeFile(FDir / "navlook.conf", ini);
        return readConnectionSettings((FDir / "navlook.conf").string());
    }
};

TEST_F(Keyring, GivesThePasswordOfTheDefaultUser) {
    storePassword("orv", "navlook-test");
    EXPECT_EQ(readWithIni("").password, "navlook-test");
    EXPECT_EQ(readConnectionSettings().password, "navlook-test");
}

TEST_F(Keyring, GivesThePasswordOfTheConfiguredUser) {
    storePassword("orv", "orv-password");
    storePassword("alice", "alice-password");
    const ConnectionSettings alice = readWithIni("[connection]\nuser=alice\n");
    EXPECT_EQ(alice.key("user"), "alice");
    EXPECT_EQ(alice.password, "alice-password");
    EXPECT_FALSE(readWithIni("[connection]\nuser=bob\n").password);
}

TEST_F(Keyring, KeepsEveryByteOfThePassword) {
    const std::string password = " p w \xE5\xAF\x86\xE7\xA0\x81 '\"\\;% ";
    storePassword("orv", password);
    EXPECT_EQ(readWithIni("").password, password);
}

TEST_F(Keyring, IgnoresItemsOfOtherPrograms) {
    run("printf other | secret-tool store --label=other service other-program user orv");
    EXPECT_FALSE(readWithIni("").password);
    run("secret-tool clear service other-program");
}

void lockKeyring() {
    run("dbus-send --session --print-reply=literal --dest=org.freedesktop.secrets "
        "/org/freedesktop/secrets org.freedesktop.Secret.Service.Lock "
        "array:objpath:/org/freedesktop/secrets/collection/login >/dev/null");
}

// The Secret Service calls that this process makes, as the bus's monitor sees them. A
// call of the test's own (a mark) that the monitor has written shows that it is in
// place, and that it has written every call made before the mark.
class SecretServiceCalls {
  public:
    explicit SecretServiceCalls(const fs::path& log) : FLog(log) {
        run("dbus-monitor --session "
            "\"type='method_call',interface='org.freedesktop.Secret.Service'\" "
            "\"type='method_call',interface='org.freedesktop.Secret.Prompt'\" >'" +
            log.string() + "' 2>/dev/null & echo $! >'" + log.string() + ".pid'");
        waitForMark();
    }
    ~SecretServiceCalls() { std::system(("kill $(cat '" + FLog.string() + ".pid')").c_str()); }
    bool sawMember(const std::string& interfaceAndMember) const {
        waitForMark();
        return logHolds([&](const std::string& line) {
            return line.find(interfaceAndMember) != std::string::npos;
        });
    }

  private:
    bool logHolds(const std::function<bool(const std::string&)>& matches) const {
        std::ifstream in(FLog);
        for (std::string line; std::getline(in, line);)
            if (matches(line)) return true;
        return false;
    }
    // Sends the next mark until the log holds it: the ones sent before the monitor was in
    // place are not in it. Loosely bounded, only so that a monitor that never writes ends.
    void waitForMark() const {
        const std::string mark = "NavlookMark" + std::to_string(++FMarks);
        const std::string send = "dbus-send --session --type=method_call "
                                 "--dest=org.freedesktop.secrets /org/freedesktop/secrets "
                                 "org.freedesktop.Secret.Service." +
                                 mark + " 2>/dev/null";
        const auto start = std::chrono::steady_clock::now();
        while (
            !logHolds([&](const std::string& line) { return line.ends_with("member=" + mark); })) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60)) {
                ADD_FAILURE() << "the bus's monitor never wrote " << mark;
                return;
            }
            std::system(send.c_str());
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    fs::path FLog;
    mutable int FMarks = 0;
};

// A keyring that holds the password and is locked; the item stays when the keyring is
// locked already (the item was stored before, and nothing can be stored now).
class LockedKeyring : public TempDir {
  protected:
    void SetUp() override {
        if (!inKeyringSession()) GTEST_SKIP() << "runs inside with-keyring";
        std::system("printf navlook-test | secret-tool store --label='NAVLOOK password' "
                    "service navlook user orv 2>/dev/null");
        lockKeyring();
    }
};

// navlook-search never unlocks a locked keyring: no prompt, no password.
TEST_F(LockedKeyring, IsNotUnlockedWithoutBeingAsked) {
    SecretServiceCalls calls(FDir / "monitor.log");
    const ConnectionSettings settings = readConnectionSettings();
    EXPECT_FALSE(settings.password);
    EXPECT_EQ(settings.keyringProblem, "the keyring is locked");
    EXPECT_FALSE(calls.sawMember("interface=org.freedesktop.Secret.Service; member=Unlock"));
}

// The window asks: the keyring is told to unlock and its prompt is performed, which the
// desktop shows (here, with no display to show it on, the prompt cannot open, which the
// keyring reports as a dismissal: no prompter came on the bus to show it).
TEST_F(LockedKeyring, AskedToUnlockPromptsTheDesktop) {
    SecretServiceCalls calls(FDir / "monitor.log");
    const ConnectionSettings settings = readConnectionSettings(platform::KeyringUnlock::ask);
    EXPECT_TRUE(calls.sawMember("interface=org.freedesktop.Secret.Service; member=Unlock"));
    EXPECT_TRUE(calls.sawMember("interface=org.freedesktop.Secret.Prompt; member=Prompt"));
    EXPECT_FALSE(settings.password);
    EXPECT_EQ(settings.keyringProblem,
              "the keyring stayed locked: its unlock prompt could not open (no prompter came on "
              "the session bus)");
}

// Unlocked, asking to unlock prompts nobody and gives the password.
TEST_F(Keyring, AskingToUnlockAnUnlockedKeyringGivesThePassword) {
    storePassword("orv", "navlook-test");
    const fs::path log = FDir / "monitor.log";
    ConnectionSettings settings;
    {
        SecretServiceCalls calls(log);
        settings = readConnectionSettings(platform::KeyringUnlock::ask);
        EXPECT_FALSE(calls.sawMember("member=Unlock"));
    }
    EXPECT_EQ(settings.password, "navlook-test");
    EXPECT_EQ(settings.keyringProblem, "");
}

} // namespace
