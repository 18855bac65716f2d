#include "standard_streams.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

// True when the descriptor was closed; /dev/null stands there afterwards.
bool reopenWhenClosed(int fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) return false;
    // open gives the lowest free number, which is fd: the ones below are open already.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
        dup2(opened, fd);
        close(opened);
    }
    return true;
}

} // namespace

StandardStreamsAtStart openStandardStreams() {
    StandardStreamsAtStart closed;
    closed.inputClosed = reopenWhenClosed(0);
    closed.outputClosed = reopenWhenClosed(1);
    closed.errorClosed = reopenWhenClosed(2);
    return closed;
}

void ignoreBrokenPipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

namespace {

// What the signal handlers need, in storage that they may read.
int echoFd = -1;
termios echoSaved{};
volatile sig_atomic_t echoArmed = 0;
// The handlers in place before, and which of the signals got one of ours.
struct sigaction echoPrevious[NSIG];
bool echoHandled[NSIG];

// The signals whose default action does not end or stop the program, and the two that
// cannot be caught.
bool leavesTheProgramAlone(int signal) {
    return signal == SIGCHLD || signal == SIGCONT || signal == SIGURG || signal == SIGWINCH ||
           signal == SIGKILL || signal == SIGSTOP;
}

bool stops(int signal) {
    return signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU;
}

void setEcho(bool on) {
    termios wanted = echoSaved;
    if (!on) wanted.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(echoFd, TCSANOW, &wanted);
}

// Every signal that ends the program (by default or by a handler that was there before):
// the echo comes back, then the signal goes on as it would have gone without us, raised
// again once this handler returns and the signal is no longer blocked.
extern "C" void restoreEchoAndEnd(int signal) {
    if (echoArmed != 0) setEcho(true);
    sigaction(signal, &echoPrevious[signal], nullptr);
    raise(signal);
}

// Stopped with the echo on, as the shell that takes the terminal over expects it; off
// again once continued, the password still being typed.
extern "C" void restoreEchoAndStop(int signal) {
    const int savedErrno = errno;
    if (echoArmed != 0) setEcho(true);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    struct sigaction ours {};
    sigaction(signal, &byDefault, &ours);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, signal);
    // Stops here, once the signal is no longer blocked, until SIGCONT.
    raise(signal);
    pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    sigaction(signal, &ours, nullptr);
    if (echoArmed != 0) setEcho(false);
    errno = savedErrno;
}

} // namespace

TerminalEchoOff::TerminalEchoOff(int fd) : FFd(fd) {
    termios current{};
    if (!isatty(fd) || tcgetattr(fd, &current) != 0) return;
    echoFd = fd;
    echoSaved = current;
    echoArmed = 1;
    struct sigaction ending {};
    ending.sa_handler = restoreEchoAndEnd;
    // Each handler runs with the others held back.
    sigfillset(&ending.sa_mask);
    struct sigaction stopping = ending;
    stopping.sa_handler = restoreEchoAndStop;
    // The reading of the password goes on after a stop.
    stopping.sa_flags = SA_RESTART;
    for (int signal = 1; signal < NSIG; ++signal) {
        // A signal ignored from the start (nohup's SIGHUP, the SIGINT and SIGQUIT of a job
        // that a shell started in the background, the broken pipe) stays ignored; the
        // ones that the C library keeps for its threads cannot be asked for.
        echoHandled[signal] = !leavesTheProgramAlone(signal) &&
                              sigaction(signal, nullptr, &echoPrevious[signal]) == 0 &&
                              echoPrevious[signal].sa_handler != SIG_IGN;
        if (echoHandled[signal])
            echoHandled[signal] =
                sigaction(signal, stops(signal) ? &stopping : &ending, nullptr) == 0;
    }
    current.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    FActive = tcsetattr(fd, TCSANOW, &current) == 0;
}

TerminalEchoOff::~TerminalEchoOff() {
    if (echoArmed == 0) return;
    if (FActive) tcsetattr(FFd, TCSANOW, &echoSaved);
    echoArmed = 0;
    for (int signal = 1; signal < NSIG; ++signal)
        if (echoHandled[signal]) sigaction(signal, &echoPrevious[signal], nullptr);
}

void TerminalEchoOff::say(const char* text) const {
    if (!FActive) return;
    // The terminal itself: standard error may go to a file while the terminal waits.
    const char* name = ttyname(FFd);
    const int fd = name != nullptr ? open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC) : -1;
    const int to = fd >= 0 ? fd : STDERR_FILENO;
    for (std::size_t done = 0, length = std::strlen(text); done < length;) {
        const ssize_t n = write(to, text + done, length - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (fd >= 0) close(fd);
}

std::optional<SecretText> askTerminal(const char* prompt, std::size_t maxBytes) {
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<SecretText> line;
    {
        const TerminalEchoOff hidden(fd);
        const std::string_view asked(prompt);
        if (write(fd, asked.data(), asked.size()) >= 0) {
            SecretText typed;
            char c = 0;
            ssize_t n = 0;
            while ((n = read(fd, &c, 1)) == 1 && c != '\n' && typed.size() <= maxBytes)
                typed.push_back(c);
            if (!typed.empty() && typed.back() == '\r') typed.pop_back();
            if (n >= 0 && typed.size() <= maxBytes) line = std::move(typed);
            c = 0;
        }
        // The line end that the terminal did not show.
        if (hidden.active() && write(fd, "\n", 1) < 0) line.reset();
    }
    close(fd);
    return line;
}

} // namespace platform
