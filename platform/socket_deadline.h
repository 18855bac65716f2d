// A deadline over everything a client library does on its socket, kept on the calling
// thread: each of the library's waits for the socket ends by it, and a timer signal
// shuts the socket down once it has passed, which also ends work that never waits, such
// as storing rows that a server sends without end. The same signal shuts the socket down
// when the process has grown by more than a memory cap since the deadline began, so
// that a result too large for the machine ends in a failed read, never in the kernel's
// out-of-memory killer.
#pragma once

#include <cstddef>
#include <memory>

namespace platform {

class SocketDeadline {
  public:
    // seconds 0: no deadline, only the memory cap. memoryCap 0: half the memory that the
    // system has available now.
    explicit SocketDeadline(unsigned int seconds, std::size_t memoryCap = 0);
    // Stops the timer: the socket is never touched afterwards.
    ~SocketDeadline();

    SocketDeadline(const SocketDeadline&) = delete;
    SocketDeadline& operator=(const SocketDeadline&) = delete;

    // A wait as a client library makes one between its non-blocking reads and writes: as
    // poll for reading or writing, up to timeoutMilliseconds (0 or less: without end of
    // its own), but never past the deadline of the SocketDeadline that the thread made
    // last. 1 when the socket is ready, 0 with errno ETIMEDOUT when the time is up, -1 on
    // an error. The socket it waits for is the one the timer shuts down.
    static int waitForSocket(int socket, bool reading, int timeoutMilliseconds);

    // The time between pause and resume does not count: the deadline moves on by it.
    // Neither the waits nor the timer end anything while paused; the memory cap holds.
    void pause();
    void resume();

    bool expired() const;
    bool memoryExceeded() const;
    unsigned int seconds() const { return FSeconds; }
    std::size_t memoryCap() const;

    // What the timer's signal handler reads; kept out of this header.
    struct State;

  private:
    unsigned int FSeconds;
    std::unique_ptr<State> FState;
};

} // namespace platform
