#include "program_run.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/address_space.h"

extern char** environ;

namespace testsupport {

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readWhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// An entry that the run replaces: the user's settings and bus, and what setup sets.
bool dropped(const std::string& entry, const std::vector<std::string>& replaced) {
    for (const char* name :
         {"DBUS_SESSION_BUS_ADDRESS=", "XDG_CONFIG_HOME=", "XDG_STATE_HOME=", "HOME="})
        if (entry.rfind(name, 0) == 0) return true;
    for (const std::string& added : replaced)
        if (entry.rfind(added.substr(0, added.find('=') + 1), 0) == 0) return true;
    return false;
}

// The descriptor that stands at target in the child, or -1 for none.
int openFor(Stream stream, const std::string& path, bool reading) {
    // Pipes also give -1 here; runProgram puts the pipe's write end in that slot afterwards.
    if (stream != Stream::file) return -1;
    return reading ? open(path.c_str(), O_RDONLY | O_CLOEXEC)
                   : open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

} // namespace

RunResult runProgram(const std::string& name, const RunSetup& setup,
                     const std::string& configHome) {
    const char* binDir = std::getenv("NAVLOOK_BIN_DIR");
    const std::string program = std::string(binDir ? binDir : ".") + "/" + name;
    const std::string in = configHome + "/run-in", out = configHome + "/run-out",
                      err = configHome + "/run-err";
    // The temporary stream closes at the end of this statement, so the input is on disk before
    // openFor opens it.
    std::ofstream(in, std::ios::binary) << setup.input;

    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), setup.args.begin(), setup.args.end());
    std::vector<char*> argv;
    // The pointers lead into argStrings, which must not change from here until exec. The same
    // holds for envStrings and envp.
    for (std::string& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e)
        if (!dropped(*e, setup.env)) envStrings.push_back(*e);
    envStrings.push_back("XDG_CONFIG_HOME=" + configHome);
    envStrings.push_back("HOME=" + configHome);
    envStrings.insert(envStrings.end(), setup.env.begin(), setup.env.end());
    if (setup.addressSpaceLimit != 0 && UnderAddressSanitizer) {
        // AddressSanitizer cannot start in a small address space (its shadow memory alone
        // is larger): its allocator's own limit stands in, failing allocations as the C
        // library's would.
        const char* given = std::getenv("ASAN_OPTIONS");
        // With detect_leaks=0 already set and a limit of 268435456 bytes, the entry becomes
        // ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1:soft_rss_limit_mb=256.
        std::string options = "ASAN_OPTIONS=" + std::string(given ? given : "");
        if (given != nullptr && *given != '\0') options += ':';
        options += "allocator_may_return_null=1:soft_rss_limit_mb=" +
                   std::to_string(setup.addressSpaceLimit >> 20);
        // The old entry has to go first, because with two of the same name it would be open which
        // one the program reads.
        std::erase_if(envStrings,
                      [](const std::string& e) { return e.rfind("ASAN_OPTIONS=", 0) == 0; });
        envStrings.push_back(options);
    }
    std::vector<char*> envp;
    for (std::string& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int fds[3] = {openFor(setup.in, setup.inputPath.empty() ? in : setup.inputPath, true),
                  openFor(setup.out, out, false), openFor(setup.err, err, false)};
    int pipeFds[2] = {-1, -1};
    if (setup.out == Stream::closedPipe || setup.out == Stream::firstLine ||
        setup.out == Stream::lateReader) {
        // Close-on-exec keeps the read end out of the program. Otherwise it would hold a reader of
        // its own pipe, and its writes would not fail once the parent's end is closed.
        if (pipe2(pipeFds, O_CLOEXEC) != 0) std::abort();
        fds[1] = pipeFds[1];
        if (setup.out == Stream::closedPipe) {
            close(pipeFds[0]);
            pipeFds[0] = -1;
        }
    }

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // Only calls that are safe between fork and exec.
        int moved[3];
        // Copies numbered 10 or higher come first, so that no dup2 below overwrites a source still
        // needed, as when a file was opened as descriptor 0 or 1. The dup2 results stay open
        // across exec, while these copies close.
        for (int i = 0; i < 3; ++i)
            moved[i] = fds[i] >= 0 ? fcntl(fds[i], F_DUPFD_CLOEXEC, 10) : -1;
        for (int i = 0; i < 3; ++i) {
            if (moved[i] >= 0)
                dup2(moved[i], i);
            else
                close(i);
        }
        // An ignored SIGPIPE would be inherited through exec, and the program would then not be
        // ended by writing to a pipe without a reader.
        signal(SIGPIPE, SIG_DFL);
        if (setup.addressSpaceLimit != 0 && !UnderAddressSanitizer) {
            const rlimit limit{setup.addressSpaceLimit, setup.addressSpaceLimit};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
        }
        execve(program.c_str(), argv.data(), envp.data());
        // Reached only when exec fails. _exit skips the exit handlers and stream buffers copied
        // from the test process.
        _exit(127);
    }
    // While the parent held the write end, the reader below would get no end of file after the
    // program's exit and would wait until the deadline.
    for (int fd : {fds[0], fds[1], fds[2]})
        if (fd >= 0) close(fd);

    RunResult result;
    const auto deadline = start + std::chrono::duration<double>(setup.deadlineSeconds);
    if (pipeFds[0] >= 0 && setup.out == Stream::lateReader) {
        // The program runs on meanwhile and blocks once the pipe is full. This sleep counts
        // against the deadline, as start was taken before the fork.
        std::this_thread::sleep_for(std::chrono::duration<double>(setup.lateReaderSeconds));
        char buffer[65536];
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{pipeFds[0], POLLIN, 0};
            // The short timeout lets the loop look at the deadline even when the program writes
            // nothing.
            if (poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            result.out.append(buffer, static_cast<std::size_t>(n));
        }
        close(pipeFds[0]);
    } else if (pipeFds[0] >= 0) {
        // The reader of `| head -1`: the first line, then gone.
        char c = 0;
        // Reading single bytes takes nothing beyond the newline, which is itself kept in
        // result.out. End of file also ends the loop.
        while (c != '\n' && std::chrono::steady_clock::now() < deadline) {
            pollfd p{pipeFds[0], POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            if (read(pipeFds[0], &c, 1) != 1) break;
            result.out += c;
        }
        close(pipeFds[0]);
    }
    int status = 0;
    // After a kill the loop goes on until the process is reaped; the killed flag keeps the signal
    // from being sent twice.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline && !result.killed) {
            kill(pid, SIGKILL);
            result.killed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A run ended by a signal keeps status -1 and has the signal's number instead.
    result.exited = WIFEXITED(status);
    if (result.exited) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    // Only for a file: with a pipe, result.out already holds what was read above.
    if (setup.out == Stream::file) result.out = readWhole(out);
    if (setup.err == Stream::file) result.err = readWhole(err);
    return result;
}

std::string temporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

std::string makeTempFolder(const char* prefix) {
    std::string pattern = temporaryFolder() + "/" + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

void removeFolder(const std::string& path) {
    if (path.rfind(temporaryFolder() + "/", 0) == 0) std::system(("rm -rf '" + path + "'").c_str());
}

} // namespace testsupport
