#include "socket_deadline.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

// Often enough that a deadline ends within a tenth of a second and a result cannot
// outgrow the cap by much, seldom enough to cost nothing.
constexpr long TickNanoseconds = 100'000'000;
constexpr int TickSignal = SIGALRM;

std::int64_t nowNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The process's resident pages from /proc/self/statm, or -1; safe in a signal handler.
long residentPages() {
    const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char text[128];
    const ssize_t length = read(fd, text, sizeof text - 1);
    close(fd);
    if (length <= 0) return -1;
    long pages = 0;
    ssize_t i = 0;
    // The total size comes first, the resident pages second.
    while (i < length && text[i] != ' ')
        ++i;
    for (++i; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
        pages = pages * 10 + (text[i] - '0');
    return pages;
}

// MemAvailable from /proc/meminfo in bytes, or 0.
std::size_t availableMemory() {
    const int fd = open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[4096];
    const ssize_t length = read(fd, text, sizeof text - 1);
    close(fd);
    if (length <= 0) return 0;
    text[length] = '\0';
    const char* field = std::strstr(text, "MemAvailable:");
    if (field == nullptr) return 0;
    std::size_t kib = 0;
    field += std::strlen("MemAvailable:");
    while (*field == ' ')
        ++field;
    for (; *field >= '0' && *field <= '9'; ++field)
        kib = kib * 10 + static_cast<std::size_t>(*field - '0');
    return kib * 1024;
}

} // namespace

struct SocketDeadline::State {
    std::atomic<std::int64_t> end = 0; // on the monotonic clock; 0: none
    long startPages = -1;
    long capPages = 0; // 0: no cap
    std::size_t capBytes = 0;
    // The socket the library last waited for, and the peer it had then: a socket number
    // that the library has closed and someone else has reused is never shut down.
    std::atomic<int> socket = -1;
    sockaddr_storage peer{};
    socklen_t peerLength = 0;
    std::atomic<bool> expired = false;
    std::atomic<bool> memoryExceeded = false;
    std::atomic<bool> paused = false;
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
    // The socket, when it still reaches the peer it was watched with.
    int watchedSocket() const {
        const int fd = socket.load();
        if (fd < 0 || peerLength == 0) return -1;
        sockaddr_storage now{};
        socklen_t nowLength = sizeof now;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&now), &nowLength) != 0 ||
            nowLength != peerLength || std::memcmp(&now, &peer, peerLength) != 0)
            return -1;
        return fd;
    }
};

namespace {

std::atomic<SocketDeadline::State*> Active = nullptr;

void onTick(int) {
    const int savedErrno = errno;
    if (SocketDeadline::State* state = Active.load()) {
        bool cut = state->expired.load() || state->memoryExceeded.load();
        const std::int64_t end = state->end.load();
        if (!cut && end != 0 && !state->paused.load() && nowNanoseconds() >= end) {
            state->expired.store(true);
            cut = true;
        }
        if (!cut && state->capPages > 0) {
            const long pages = residentPages();
            if (pages >= 0 && pages - state->startPages > state->capPages) {
                state->memoryExceeded.store(true);
                cut = true;
            }
        }
        if (cut)
            if (const int fd = state->watchedSocket(); fd >= 0) shutdown(fd, SHUT_RDWR);
    }
    errno = savedErrno;
}

// Once for the process and never taken back: a tick still pending when a deadline ends
// must find this handler, which then has nothing to do, and not the default action,
// which would end the process.
void installHandlerOnce() {
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = onTick;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        return sigaction(TickSignal, &action, nullptr) == 0;
    }();
    (void)installed;
}

} // namespace

SocketDeadline::SocketDeadline(unsigned int seconds, std::size_t memoryCap)
    : FSeconds(seconds), FState(std::make_unique<State>()) {
    State& state = *FState;
    if (seconds != 0)
        state.end = nowNanoseconds() + static_cast<std::int64_t>(seconds) * 1'000'000'000;
    state.capBytes = memoryCap != 0 ? memoryCap : availableMemory() / 2;
    const long pageSize = sysconf(_SC_PAGESIZE);
    state.startPages = residentPages();
    if (state.startPages >= 0 && pageSize > 0)
        state.capPages = static_cast<long>(state.capBytes / pageSize);
    installHandlerOnce();
    state.previous = Active.exchange(&state);
    // The tick goes to this thread, the one whose library calls it bounds.
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = TickSignal;
    event._sigev_un._tid = gettid();
    if (timer_create(CLOCK_MONOTONIC, &event, &state.timer) == 0) {
        state.timerMade = true;
        const itimerspec every{{0, TickNanoseconds}, {0, TickNanoseconds}};
        timer_settime(state.timer, 0, &every, nullptr);
    }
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
}

void SocketDeadline::resume() {
    if (!FState->paused.load()) return;
    // Moved on before the handler may judge it again.
    if (FState->end.load() != 0) FState->end += nowNanoseconds() - FState->pausedAt;
    FState->paused.store(false);
}

bool SocketDeadline::expired() const {
    return FState->expired.load();
}
bool SocketDeadline::memoryExceeded() const {
    return FState->memoryExceeded.load();
}
std::size_t SocketDeadline::memoryCap() const {
    return FState->capBytes;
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
        if (state != nullptr && state->expired.load()) {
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
        if (ready > 0) return 1;
        if (ready < 0 && errno != EINTR) return -1;
        // A tick or the end of the wait: the loop judges which.
    }
}

} // namespace platform
