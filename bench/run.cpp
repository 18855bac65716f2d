// Runs one command and reports its wall time, peak resident memory and CPU time, measured
// on the child alone (wait4), so that the figures carry neither a shell nor this program.
//   navlook-bench-run [--stdin TEXT] [--out FILE] [--err FILE] [--first-line]
//                     -- COMMAND [ARGS...]
// Prints "WALL_SECONDS PEAK_RSS_KIB CPU_SECONDS" (user + system) on stdout, with
// --first-line also the seconds until the command's first line of output (its output
// then passes through this program); exits with the command's status.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

int usage() {
    std::fprintf(
        stderr,
        "usage: navlook-bench-run [--stdin TEXT] [--out FILE] [--err FILE] [--first-line] -- "
        "COMMAND [ARGS...]\n");
    return 2;
}

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

} // namespace

int main(int argc, char** argv) {
    const char* stdinText = nullptr;
    const char* outFile = "/dev/null";
    const char* errFile = nullptr; // the runner's own standard error
    bool firstLine = false;
    int i = 1;
    for (; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            ++i;
            break;
        }
        if (std::strcmp(argv[i], "--first-line") == 0) {
            firstLine = true;
            continue;
        }
        if (i + 1 >= argc) return usage();
        if (std::strcmp(argv[i], "--stdin") == 0)
            stdinText = argv[++i];
        else if (std::strcmp(argv[i], "--out") == 0)
            outFile = argv[++i];
        else if (std::strcmp(argv[i], "--err") == 0)
            errFile = argv[++i];
        else
            return usage();
    }
    if (i >= argc) return usage();

    // The input goes through a pipe filled before the start, so the child never waits on us.
    int input[2] = {-1, -1};
    if (stdinText != nullptr) {
        if (pipe(input) != 0) return 1;
        std::string text = std::string(stdinText) + "\n";
        if (write(input[1], text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            return 1;
        close(input[1]);
    }
    int output = open(outFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (output < 0) {
        std::perror(outFile);
        return 1;
    }
    int errors = errFile != nullptr ? open(errFile, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
    if (errFile != nullptr && errors < 0) {
        std::perror(errFile);
        return 1;
    }

    int through[2] = {-1, -1};
    if (firstLine && pipe(through) != 0) return 1;

    const double start = now();
    pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
        if (input[0] >= 0) dup2(input[0], STDIN_FILENO);
        dup2(firstLine ? through[1] : output, STDOUT_FILENO);
        if (firstLine) {
            close(through[0]);
            close(through[1]);
        }
        if (errors >= 0) dup2(errors, STDERR_FILENO);
        execvp(argv[i], argv + i);
        std::perror(argv[i]);
        _exit(127);
    }
    if (input[0] >= 0) close(input[0]);
    if (errors >= 0) close(errors);
    double first = -1;
    if (firstLine) {
        close(through[1]);
        char buffer[65536];
        for (ssize_t n; (n = read(through[0], buffer, sizeof buffer)) > 0;) {
            if (first < 0 && std::memchr(buffer, '\n', static_cast<std::size_t>(n)) != nullptr)
                first = now() - start;
            if (write(output, buffer, static_cast<std::size_t>(n)) != n) return 1;
        }
        close(through[0]);
    }
    close(output);

    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return 1;
    const double wall = now() - start;
    std::printf("%.6f %ld %.6f", wall, usage.ru_maxrss,
                seconds(usage.ru_utime) + seconds(usage.ru_stime));
    if (firstLine) std::printf(" %.6f", first < 0 ? wall : first);
    std::printf("\n");
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    std::fprintf(stderr, "navlook-bench-run: %s ended by signal %d\n", argv[i], WTERMSIG(status));
    return 1;
}
