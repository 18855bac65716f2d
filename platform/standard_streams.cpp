#include "standard_streams.h"

#include <cerrno>
#include <csignal>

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

} // namespace platform
