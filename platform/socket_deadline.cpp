#include "socket_deadline.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int TickSignal = SIGALRM;
// Once the deadline has passed the signal comes again this often, until the session
// ends: a socket that was not yet known, or a blocking connect that the library starts
// again after each interruption, is still ended soon after the deadline.
constexpr long AfterDeadlineNanoseconds = 100'000'000;

std::int64_t nowNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// A TCP socket that is still sending its SYN, as the library's next address is when its
// connect blocks; safe in a signal handler.
bool isConnecting(int fd) {
    tcp_info info{};
    socklen_t length = sizeof info;
    return getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 &&
           info.tcpi_state == TCP_SYN_SENT;
}

} // namespace

struct SocketDeadline::State {
    std::atomic<std::int64_t> end = 0; // on the monotonic clock; 0: none
    // The socket the library last waited for, and the peer it had then: a socket number
    // that the library has closed and someone else has reused is never shut down.
    std::atomic<int> socket = -1;
    sockaddr_storage peer{};
    socklen_t peerLength = 0;
    std::atomic<bool> expired = false;
    std::atomic<bool> stopped = false;
    std::atomic<bool> paused = false;
    pid_t thread = 0; // the one whose library calls it bounds
    std::int64_t pausedAt = 0;
    State* previous = nullptr;
    timer_t timer{};
    bool timerMade = false;

    void watch(int fd) {
        // The handler runs on this thread: between these stores it finds no socket.
        socket.store(-1);
        peerLength = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) peerLength = 0;
        socket.store(fd);
    }
    // The socket, when it still reaches the peer it was watched with, or when it is still
    // connecting: the library closes a socket whose address did not answer and connects
    // the next address at the same number, without waiting for it.
    int watchedSocket() const {
        const int fd = socket.load();
        if (fd < 0) return -1;
        if (isConnecting(fd)) return fd;
        if (peerLength == 0) return -1;
        sockaddr_storage now{};
        socklen_t nowLength = sizeof now;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&now), &nowLength) != 0 ||
            nowLength != peerLength || std::memcmp(&now, &peer, peerLength) != 0)
            return -1;
        return fd;
    }
    // The timer's first signal at the deadline, then one every AfterDeadlineNanoseconds.
    void arm() {
        if (!timerMade) return;
        const std::int64_t left = std::max<std::int64_t>(end.load() - nowNanoseconds(), 1);
        const itimerspec at{{0, AfterDeadlineNanoseconds},
                            {static_cast<time_t>(left / 1'000'000'000), left % 1'000'000'000}};
        timer_settime(timer, 0, &at, nullptr);
    }
    void disarm() {
        if (!timerMade) return;
        const itimerspec never{};
        timer_settime(timer, 0, &never, nullptr);
    }
};

namespace {

std::atomic<SocketDeadline::State*> Active = nullptr;

void onDeadline(int) {
    const int savedErrno = errno;
    if (SocketDeadline::State* state = Active.load()) {
        const std::int64_t end = state->end.load();
        if (!state->expired.load() && end != 0 && !state->paused.load() && nowNanoseconds() >= end)
            state->expired.store(true);
        if (state->expired.load() || state->stopped.load()) {
            if (const int fd = state->watchedSocket(); fd >= 0) {
                // A blocking connect that the library starts again after the signal
                // would wait as long as before, even on a socket shut down: with the
                // shortest send timeout it returns at once, and the library's next step
                // is a wait, which the deadline ends.
                if (isConnecting(fd)) {
                    const timeval atOnce{0, 1};
                    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &atOnce, sizeof atOnce);
                }
                shutdown(fd, SHUT_RDWR);
            }
        }
    }
    errno = savedErrno;
}

// Once for the process and never taken back: a signal still pending when a deadline ends
// must find this handler, which then has nothing to do, and not the default action,
// which would end the process. Without SA_RESTART: once the deadline has passed, a call
// that blocks (a connect, a read inside the TLS layer) must return to the library.
void installHandlerOnce() {
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = onDeadline;
        action.sa_flags = 0;
        sigemptyset(&action.sa_mask);
        return sigaction(TickSignal, &action, nullptr) == 0;
    }();
    (void)installed;
}

} // namespace

SocketDeadline::SocketDeadline(unsigned int seconds)
    : FSeconds(seconds), FState(std::make_unique<State>()) {
    State& state = *FState;
    state.previous = Active.exchange(&state);
    state.thread = gettid();
    // Also without a deadline: a stop sends the signal.
    installHandlerOnce();
    if (seconds == 0) return;
    state.end = nowNanoseconds() + static_cast<std::int64_t>(seconds) * 1'000'000'000;
    // The signal goes to this thread, the one whose library calls it bounds.
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = TickSignal;
    event._sigev_un._tid = state.thread;
    state.timerMade = timer_create(CLOCK_MONOTONIC, &event, &state.timer) == 0;
    state.arm();
}

SocketDeadline::~SocketDeadline() {
    State& state = *FState;
    if (state.timerMade) timer_delete(state.timer);
    Active.store(state.previous);
}

void SocketDeadline::pause() {
    if (FState->paused.load()) return;
    FState->pausedAt = nowNanoseconds();
    FState->paused.store(true);
    FState->disarm();
}

void SocketDeadline::resume() {
    if (!FState->paused.load()) return;
    // Moved on before the handler may judge it again.
    if (FState->end.load() != 0) FState->end += nowNanoseconds() - FState->pausedAt;
    FState->paused.store(false);
    if (FState->end.load() != 0 && !FState->expired.load() && !FState->stopped.load())
        FState->arm();
}

void SocketDeadline::stop() {
    State& state = *FState;
    if (state.stopped.exchange(true)) return;
    if (state.timerMade) {
        // At once, and then as after the deadline: a socket not known yet, or a connect
        // begun again, is still ended soon.
        const itimerspec now{{0, AfterDeadlineNanoseconds}, {0, 1}};
        timer_settime(state.timer, 0, &now, nullptr);
    } else {
        // One signal: the waits end by themselves from here on.
        tgkill(getpid(), state.thread, TickSignal);
    }
}

bool SocketDeadline::stopped() const {
    return FState->stopped.load();
}

void SocketDeadline::cut() {
    if (const int fd = FState->watchedSocket(); fd >= 0) shutdown(fd, SHUT_RDWR);
}

bool SocketDeadline::expired() const {
    return FState->expired.load();
}

int SocketDeadline::waitForSocket(int socket, bool reading, int timeoutMilliseconds) {
    State* state = Active.load();
    if (state != nullptr && (state->socket.load() != socket || state->peerLength == 0))
        state->watch(socket);
    const std::int64_t start = nowNanoseconds();
    const std::int64_t ownEnd =
        timeoutMilliseconds > 0 ? start + timeoutMilliseconds * std::int64_t{1'000'000} : 0;
    pollfd wanted{socket, static_cast<short>(reading ? POLLIN : POLLOUT), 0};
    for (;;) {
        if (state != nullptr && (state->expired.load() || state->stopped.load())) {
            errno = ETIMEDOUT;
            return 0;
        }
        // The nearer of the library's own end and the deadline; -1 for neither.
        std::int64_t end = ownEnd;
        const std::int64_t deadlineEnd =
            state != nullptr && !state->paused.load() ? state->end.load() : 0;
        if (deadlineEnd != 0 && (end == 0 || deadlineEnd < end)) end = deadlineEnd;
        int wait = -1;
        if (end != 0) {
            const std::int64_t left = end - nowNanoseconds();
            if (left <= 0) {
                if (deadlineEnd != 0 && end == deadlineEnd) state->expired.store(true);
                errno = ETIMEDOUT;
                return 0;
            }
            wait = static_cast<int>((left + 999'999) / 1'000'000);
        }
        const int ready = poll(&wanted, 1, wait);
        if (ready > 0) {
            // A connect just done: from now on the peer tells this socket from a reuse.
            if (state != nullptr && state->peerLength == 0) state->watch(socket);
            return 1;
        }
        if (ready < 0 && errno != EINTR) return -1;
        // A tick or the end of the wait: the loop judges which.
    }
}

} // namespace platform
