// navlook-search stopped after its login, while its search waits on a table lock: no
// other process of its user reads its memory, and root, who can, finds the password
// nowhere in it, neither through /proc/PID/mem nor in a core file. In the sanitizer build
// freed memory is held back from reuse, so a copy that was freed without being wiped
// would still be there to be found.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/socket_peer.h"
#include "tests/reliability/private_server.h"
#include "tests/support/address_space.h"
#include "tests/support/program_run.h"

using namespace reliability;

namespace {

const std::string User = "memory";
const std::string Password = "Kq7-wiped-after-login-0f3e9d2c";

struct Region {
    unsigned long start = 0, end = 0;
    bool readable = false;
    bool dontDump = false;
    std::string name;
};

// The process's mappings with their flags, from /proc/PID/smaps.
std::vector<Region> regionsOf(pid_t pid) {
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    std::vector<Region> regions;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long start = 0, end = 0;
        char permissions[5] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &start, &end, permissions) == 3 &&
            line.find(':') > line.find(' ')) {
            Region region;
            region.start = start;
            region.end = end;
            region.readable = permissions[0] == 'r';
            const std::size_t name = line.find('/');
            if (name != std::string::npos) region.name = line.substr(name);
            regions.push_back(region);
        } else if (line.rfind("VmFlags:", 0) == 0 && !regions.empty()) {
            regions.back().dontDump = line.find(" dd") != std::string::npos;
        }
    }
    return regions;
}

// Where the password stands in the process's memory, as "region+offset"; empty when
// nowhere. The sanitizer's shadow memory, terabytes that it keeps out of core files and
// that hold no program data, is passed over.
std::vector<std::string> passwordIn(pid_t pid) {
    const int mem = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<std::string> found;
    if (mem < 0) return {"/proc/PID/mem cannot be opened"};
    for (const Region& region : regionsOf(pid)) {
        const unsigned long size = region.end - region.start;
        if (!region.readable || (region.dontDump && size > (64ul << 20))) continue;
        std::string bytes(size, '\0');
        const ssize_t got = pread(mem, bytes.data(), size, static_cast<off_t>(region.start));
        if (got <= 0) continue;
        bytes.resize(static_cast<std::size_t>(got));
        for (std::size_t at = bytes.find(Password); at != std::string::npos;
             at = bytes.find(Password, at + 1)) {
            std::ostringstream where;
            where << std::hex << region.start << " " << region.name << " +" << at;
            found.push_back(where.str());
        }
    }
    close(mem);
    return found;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Runs as uid in a child of its own; the child's exit status.
template <class Work> int asUser(unsigned int uid, Work work) {
    const pid_t child = fork();
    if (child == 0) {
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(uid, uid, uid) != 0) _exit(99);
        _exit(work());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

class PasswordMemory : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = std::make_unique<PrivateServer>("password-memory");
        server->sql("CREATE USER '" + User + "'@'localhost' IDENTIFIED BY '" + Password +
                    "'; GRANT SELECT ON ie.* TO '" + User + "'@'localhost';");
    }
    static void TearDownTestSuite() { server.reset(); }

    // True once the statement waits for the lock.
    static bool waiting(const char* state) {
        return server
                   ->sql(std::string("SELECT COUNT(*) FROM information_schema.processlist "
                                     "WHERE state LIKE '") +
                         state + "' AND user IN ('root', '" + User + "');")
                   .find('1') != std::string::npos;
    }
    static bool waitFor(const char* state) {
        // Loosely bounded, only so that a fault shows as a failure.
        const auto start = std::chrono::steady_clock::now();
        while (!waiting(state))
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30))
                return false;
            else
                usleep(20'000);
        return true;
    }

    static inline std::unique_ptr<PrivateServer> server;
};

TEST_F(PasswordMemory, StoppedAfterTheLoginHoldsThePasswordNowhere) {
    if (geteuid() != 0) GTEST_SKIP() << "reading another process's memory needs root";
    const std::optional<unsigned int> nobody = platform::userIdOf("nobody");
    ASSERT_TRUE(nobody);
    const std::string home = testsupport::makeTempFolder("navlook-password-memory");
    chmod(home.c_str(), 0777);
    const std::string err = home + "/err";

    std::thread holder(
        [] { server->sql("LOCK TABLES ie.ielog WRITE; DO SLEEP(60); UNLOCK TABLES;"); });
    ASSERT_TRUE(waitFor("User sleep"));

    // navlook-search as another user than root, that user's processes being the ones
    // that a dumpable program would let in.
    int input[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    const std::string binary = std::string(std::getenv("NAVLOOK_BIN_DIR")) + "/navlook-search";
    const pid_t search = fork();
    if (search == 0) {
        dup2(input[0], 0);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666), 2);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(*nobody, *nobody, *nobody) != 0)
            _exit(99);
        execl(binary.c_str(), binary.c_str(), "--no-defaults", "--host", "localhost", "--socket",
              server->socket().c_str(), "--user", User.c_str(), "--password-stdin", "--format",
              "tsv", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(input[0]);
    const std::string line = Password + "\n";
    ASSERT_EQ(write(input[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    close(input[1]);
    // The statement waits for the lock: the login is done.
    const bool loggedIn = waitFor("Waiting for table%");
    kill(search, SIGSTOP);
    int status = 0;
    ASSERT_EQ(waitpid(search, &status, WUNTRACED), search);
    EXPECT_TRUE(loggedIn) << fileBytes(err);

    // Another process of the same user: the memory is not theirs to read.
    EXPECT_EQ(asUser(*nobody,
                     [search] {
                         const std::string mem = "/proc/" + std::to_string(search) + "/mem";
                         return open(mem.c_str(), O_RDONLY) < 0 && errno == EACCES ? 0 : 1;
                     }),
              0)
        << "another process of the user reads the memory";

    EXPECT_EQ(passwordIn(search), std::vector<std::string>{});
    // Under AddressSanitizer a core holds its tens of GiB of reserved memory; the memory
    // read above is the same.
    if (!testsupport::UnderAddressSanitizer) {
        const std::string core = home + "/core";
        const std::string gcore =
            "gcore -o " + core + " " + std::to_string(search) + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(gcore.c_str()), 0);
        const std::string dumped = fileBytes(core + "." + std::to_string(search));
        EXPECT_GT(dumped.size(), 0u);
        EXPECT_EQ(dumped.find(Password), std::string::npos) << "the password is in the core file";
    }

    kill(search, SIGKILL);
    waitpid(search, &status, 0);
    // The lock goes with its sleep.
    const std::string sleeper =
        server->sql("SELECT id FROM information_schema.processlist WHERE state = 'User sleep';");
    if (!sleeper.empty()) server->sql("KILL QUERY " + sleeper.substr(0, sleeper.find('\n')) + ";");
    holder.join();
    testsupport::removeFolder(home);
}

} // namespace
