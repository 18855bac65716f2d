// A deadline over everything a client library does on its socket, kept on the calling
// thread: each of the library's waits for the socket ends by it, and a timer signal that
// first comes at the deadline shuts the socket down, which also ends work that never
// waits, such as reading rows that a server sends without end or a blocking read inside
// the TLS layer. Before the deadline no signal comes at all, so nothing the library
// does is interrupted; without a deadline there is no timer.
#pragma once

#include <memory>

namespace platform {

class SocketDeadline {
  public:
    // seconds 0: no deadline.
    explicit SocketDeadline(unsigned int seconds);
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
    // Neither the waits nor the timer end anything while paused.
    void pause();
    void resume();

    bool expired() const;
    // Shuts the watched socket down now, deadline or not: whatever the library still
    // reads from it ends at once.
    void cut();
    // The same asked from another thread, for good: the calling thread's waits end at
    // once from now on, and its socket is shut down on that thread, by the timer's signal,
    // as at the deadline. The other thread touches neither the socket nor the library.
    // The caller keeps the SocketDeadline alive meanwhile.
    void stop();
    bool stopped() const;
    unsigned int seconds() const { return FSeconds; }

    // What the timer's signal handler reads; kept out of this header.
    struct State;

  private:
    unsigned int FSeconds;
    std::unique_ptr<State> FState;
};

} // namespace platform
