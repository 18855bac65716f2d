// The deadline over a client library's socket, on real sockets: each wait ends by it, a
// socket that is never waited on again is shut down once it has passed, nothing is
// interrupted before it, and a socket number that has since been reused is left alone.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "platform/socket_deadline.h"

using platform::SocketDeadline;

namespace {

// "Ended, did not hang", far above every deadline here.
constexpr double LooseBoundSeconds = 20;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A connected pair; the test reads on first, and second stays silent.
struct SocketPair {
    int first = -1, second = -1;
    SocketPair() {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0)
            first = fds[0], second = fds[1];
    }
    ~SocketPair() {
        if (first >= 0) close(first);
        if (second >= 0) close(second);
    }
};

// Reads without waiting, as a library does while data keeps coming, until the socket
// reads its end; false when that does not happen within the loose bound.
bool readsItsEnd(int fd) {
    const auto start = std::chrono::steady_clock::now();
    char buffer[64];
    while (secondsSince(start) < LooseBoundSeconds) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0) return true;
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    }
    return false;
}

TEST(SocketDeadline, EachWaitEndsByTheDeadline) {
    SocketPair pair;
    ASSERT_GE(pair.first, 0);
    SocketDeadline deadline(1);
    // The library's own shorter wait ends first, and is no deadline.
    EXPECT_EQ(SocketDeadline::waitForSocket(pair.first, true, 50), 0);
    EXPECT_FALSE(deadline.expired());
    const auto start = std::chrono::steady_clock::now();
    errno = 0;
    EXPECT_EQ(SocketDeadline::waitForSocket(pair.first, true, -1), 0);
    EXPECT_EQ(errno, ETIMEDOUT);
    EXPECT_TRUE(deadline.expired());
    EXPECT_LT(secondsSince(start), LooseBoundSeconds);
    // Once passed, no wait begins at all.
    EXPECT_EQ(SocketDeadline::waitForSocket(pair.first, false, 10'000), 0);
}

TEST(SocketDeadline, APauseMovesTheDeadlineOn) {
    SocketPair pair;
    ASSERT_GE(pair.first, 0);
    SocketDeadline deadline(1);
    deadline.pause();
    usleep(1'500'000); // past the deadline, but paused: as the user reads a notice
    EXPECT_FALSE(deadline.expired());
    deadline.resume();
    EXPECT_EQ(SocketDeadline::waitForSocket(pair.first, true, 200), 0);
    EXPECT_FALSE(deadline.expired());
    EXPECT_EQ(SocketDeadline::waitForSocket(pair.first, true, -1), 0);
    EXPECT_TRUE(deadline.expired());
}

TEST(SocketDeadline, ASocketNeverWaitedOnAgainIsShutDown) {
    SocketPair pair;
    ASSERT_GE(pair.first, 0);
    SocketDeadline deadline(1);
    ASSERT_EQ(send(pair.second, "x", 1, 0), 1);
    // One wait shows the socket, as the library's first read does.
    ASSERT_EQ(SocketDeadline::waitForSocket(pair.first, true, -1), 1);
    EXPECT_TRUE(readsItsEnd(pair.first));
    EXPECT_TRUE(deadline.expired());
}

// A read that blocks, as one inside the TLS layer does, is interrupted by nothing while
// the deadline is still ahead, or while there is none at all.
TEST(SocketDeadline, NoSignalComesBeforeTheDeadline) {
    for (const unsigned int seconds : {0u, 20u}) {
        SCOPED_TRACE(seconds);
        SocketPair pair;
        ASSERT_GE(pair.first, 0);
        SocketDeadline deadline(seconds);
        ASSERT_EQ(SocketDeadline::waitForSocket(pair.first, false, -1), 1);
        // The library sets a read timeout on its socket, which makes a blocking read
        // return EINTR on a signal, whatever SA_RESTART says.
        const timeval readTimeout{5, 0};
        ASSERT_EQ(setsockopt(pair.first, SOL_SOCKET, SO_RCVTIMEO, &readTimeout, sizeof readTimeout),
                  0);
        const auto start = std::chrono::steady_clock::now();
        std::thread writer([&] {
            usleep(500'000);
            (void)send(pair.second, "x", 1, 0);
        });
        char c = 0;
        const ssize_t n = recv(pair.first, &c, 1, 0);
        const int readErrno = errno;
        writer.join();
        EXPECT_EQ(n, 1) << std::strerror(readErrno);
        EXPECT_LT(secondsSince(start), LooseBoundSeconds);
        EXPECT_FALSE(deadline.expired());
    }
}

TEST(SocketDeadline, ASocketNumberReusedForAnotherPeerIsLeftAlone) {
    // A TCP connection to a listener of the test's own, waited on once, then closed.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), length), 0);

    SocketDeadline deadline(1);
    EXPECT_EQ(SocketDeadline::waitForSocket(client, false, -1), 1); // writable at once
    // Its number now stands for another socket, with another peer.
    SocketPair pair;
    ASSERT_EQ(dup2(pair.first, client), client);
    const auto start = std::chrono::steady_clock::now();
    while (!deadline.expired() && secondsSince(start) < LooseBoundSeconds)
        usleep(10'000);
    usleep(300'000); // a few more ticks
    ASSERT_EQ(send(pair.second, "y", 1, 0), 1);
    char c = 0;
    EXPECT_EQ(recv(client, &c, 1, MSG_DONTWAIT), 1);
    EXPECT_EQ(c, 'y');
    close(client);
    close(listener);
}

} // namespace
