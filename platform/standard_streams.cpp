#include "standard_streams.h"

#include <cerrno>
#include <csignal>
#include <string_view>

#include <fcntl.h>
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

TerminalEchoOff::TerminalEchoOff(int fd) : FFd(fd) {
    termios current{};
    if (!isatty(fd) || tcgetattr(fd, &current) != 0) return;
    FSaved = new termios(current);
    current.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    FActive = tcsetattr(fd, TCSANOW, &current) == 0;
}

TerminalEchoOff::~TerminalEchoOff() {
    if (FActive) tcsetattr(FFd, TCSANOW, FSaved);
    delete FSaved;
}

std::optional<std::string> askTerminal(const char* prompt, std::size_t maxBytes) {
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> line;
    {
        const TerminalEchoOff hidden(fd);
        const std::string_view asked(prompt);
        if (write(fd, asked.data(), asked.size()) >= 0) {
            std::string typed;
            char c = 0;
            ssize_t n = 0;
            while ((n = read(fd, &c, 1)) == 1 && c != '\n' && typed.size() <= maxBytes)
                typed.push_back(c);
            if (!typed.empty() && typed.back() == '\r') typed.pop_back();
            if (n >= 0 && typed.size() <= maxBytes) line = std::move(typed);
        }
        // The line end that the terminal did not show.
        if (hidden.active() && write(fd, "\n", 1) < 0) line.reset();
    }
    close(fd);
    return line;
}

} // namespace platform
