#include "stall_server.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace reliability {

namespace {

constexpr std::uint32_t ClientLongPassword = 1, ClientLongFlag = 4, ClientConnectWithDb = 8,
                        ClientProtocol41 = 0x200, ClientTransactions = 0x2000,
                        ClientSecureConnection = 0x8000, ClientPluginAuth = 0x80000;
// The first byte of a command's payload, on which session's loop decides.
constexpr std::uint8_t ComQuit = 0x01, ComQuery = 0x03, ComPing = 0x0e;
constexpr std::uint8_t Utf8mb4GeneralCi = 45;

// The rows of the midResult stall: far more than the sockets' buffers hold, so that the
// client has begun to read when the server stops.
constexpr int HeadRows = 40000;

// Frames payloads: three bytes of length, low byte first, then a sequence number. It only borrows
// the descriptor; serve closes it. send and queue number from the same counter, so anything queued
// has to be flushed before a send, or the client sees the numbers out of order.
class Packets {
  public:
    explicit Packets(int fd) : FFd(fd) {}

    // False when the client has gone.
    bool send(const std::string& payload) {
        std::string packet(4, '\0');
        // A payload of 300 bytes gets 2c 01 00 here. Nothing splits a payload, so it must fit in
        // these three bytes.
        packet[0] = static_cast<char>(payload.size() & 0xff);
        packet[1] = static_cast<char>((payload.size() >> 8) & 0xff);
        packet[2] = static_cast<char>((payload.size() >> 16) & 0xff);
        packet[3] = static_cast<char>(FSequence++);
        packet += payload;
        return writeAll(packet);
    }
    // The payload of the next packet; false when the client has gone.
    bool receive(std::string& payload) {
        std::string head;
        if (!readExactly(head, 4)) return false;
        const std::size_t length = static_cast<std::uint8_t>(head[0]) |
                                   static_cast<std::uint8_t>(head[1]) << 8 |
                                   static_cast<std::uint8_t>(head[2]) << 16;
        // An answer carries the number after the client's: a command numbered 0 is answered from 1
        // on. The counter is one byte, so 255 is followed by 0, which long results rely on.
        FSequence = static_cast<std::uint8_t>(head[3]) + 1;
        return readExactly(payload, length);
    }
    // Several packets in one write, as a server streams a result.
    void queue(const std::string& payload) {
        std::string head(4, '\0');
        head[0] = static_cast<char>(payload.size() & 0xff);
        head[1] = static_cast<char>((payload.size() >> 8) & 0xff);
        head[2] = static_cast<char>((payload.size() >> 16) & 0xff);
        head[3] = static_cast<char>(FSequence++);
        FQueued += head + payload;
    }
    bool flush() {
        const bool ok = writeAll(FQueued);
        // Cleared even when the write failed, so a later flush never repeats old bytes.
        FQueued.clear();
        return ok;
    }
    // The queued packets' bytes, taken out of the queue, for a test to send its own way.
    std::string queued() { return std::exchange(FQueued, {}); }

  private:
    bool writeAll(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            // Without MSG_NOSIGNAL a client that has closed would raise SIGPIPE in the test's
            // process instead of returning an error. The loop is needed because send may take only
            // part of the bytes.
            const ssize_t n = ::send(FFd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    bool readExactly(std::string& out, std::size_t length) {
        out.assign(length, '\0');
        std::size_t done = 0;
        while (done < length) {
            const ssize_t n = ::read(FFd, out.data() + done, length - done);
            // Zero means the client closed, even in the middle of a packet, and a negative value
            // an error; both count as the client being gone. A length of 0 never gets here and
            // succeeds with an empty string.
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    int FFd;
    std::uint8_t FSequence = 0;
    std::string FQueued;
};

void put16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>((v >> 8) & 0xff);
}
void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}
// A length-encoded string, as short as the texts here are.
void putText(std::string& s, const std::string& text) {
    // One byte can hold lengths up to 250; from 251 on, 0xfc announces two bytes. The first URL of
    // endlessRows has 23 + 1000 + 1 = 1024 characters and so starts with fc 00 04.
    if (text.size() < 251) {
        s += static_cast<char>(text.size());
    } else {
        s += static_cast<char>(0xfc);
        put16(s, static_cast<unsigned>(text.size()));
    }
    s += text;
}

std::string greeting() {
    const std::uint32_t caps = ClientLongPassword | ClientLongFlag | ClientConnectWithDb |
                               ClientProtocol41 | ClientTransactions | ClientSecureConnection |
                               ClientPluginAuth;
    std::string s;
    s += '\x0a';
    s += "5.5.5-10.11.0-MariaDB-stall";
    s += '\0';
    put32(s, 7);     // connection id
    s += "abcdefgh"; // first part of the scramble
    s += '\0';
    // The flags travel in two halves: the low one here is 0xa20d, and the high one, sent further
    // down, is 0x0008, which holds ClientPluginAuth alone.
    put16(s, caps & 0xffff);
    s += static_cast<char>(Utf8mb4GeneralCi);
    put16(s, 2); // autocommit
    put16(s, caps >> 16);
    // 8 bytes of scramble above, 12 below and the closing zero make 21; changing either part means
    // changing this number.
    s += static_cast<char>(21); // scramble length with its end
    s += std::string(10, '\0');
    s += "ijklmnopqrst";
    s += '\0';
    s += "mysql_native_password";
    s += '\0';
    return s;
}

// A length-encoded integer.
void putLength(std::string& s, std::uint64_t v) {
    // 0 takes the single byte 00, 12345 (0x3039) becomes fc 39 30, and values from 65536 on take
    // fe and eight bytes.
    if (v < 251) {
        s += static_cast<char>(v);
    } else if (v < 0x10000) {
        s += static_cast<char>(0xfc);
        put16(s, static_cast<unsigned>(v));
    } else {
        s += static_cast<char>(0xfe);
        put32(s, static_cast<std::uint32_t>(v));
        put32(s, static_cast<std::uint32_t>(v >> 32));
    }
}

std::string ok(std::uint64_t affectedRows = 0) {
    // The explicit length keeps the zero byte: built from the bare literal, the string would be
    // empty.
    std::string s("\x00", 1);
    putLength(s, affectedRows);
    putLength(s, 0); // insert id
    put16(s, 2);
    put16(s, 0);
    return s;
}

std::string eof() {
    std::string s("\xfe", 1);
    // Warnings come before the status here, the reverse of their order in ok.
    put16(s, 0);
    put16(s, 2);
    return s;
}

std::string column(const std::string& name) {
    std::string s;
    putText(s, "def");
    putText(s, "ie");
    putText(s, "ielog");
    putText(s, "ielog");
    putText(s, name);
    putText(s, name);
    // The length of the fixed fields that follow: 2 + 4 + 1 + 2 + 1 + 2 = 12 bytes.
    s += '\x0c';
    put16(s, Utf8mb4GeneralCi);
    put32(s, 1024);
    s += '\xfd'; // VAR_STRING
    put16(s, 0);
    s += '\0';
    put16(s, 0);
    return s;
}

// The values must match, in number and order, the columns that queueColumns announces. With the
// default path the rows are the ones the tests expect in the search's listing.
std::string row(int n, const std::string& path = "page/") {
    std::string s;
    putText(s, "2007-03-15 23:00:00");
    putText(s, "PC-" + std::to_string(n));
    putText(s, "http://www.example.com/" + path + std::to_string(n));
    putText(s, "192.168.1.1");
    putText(s, "AA-BB-CC-DD-EE-01");
    return s;
}

void queueColumns(Packets& packets) {
    std::string count;
    count += '\x05';
    packets.queue(count);
    for (const char* name : {"time", "name", "url", "ip", "mac"})
        packets.queue(column(name));
    packets.queue(eof());
}

// The head of a result: its columns, then rows rows, and its end when complete.
bool sendResult(Packets& packets, int rows, bool complete) {
    queueColumns(packets);
    for (int i = 0; i < rows; ++i) {
        packets.queue(row(i));
        // Flushing after rows 999, 1999 and so on keeps the queue small and notices early that the
        // client has gone. The flush at the end sends what remains, which for three rows is the
        // whole result.
        if (i % 1000 == 999 && !packets.flush()) return false;
    }
    // Without this packet the client goes on waiting for another row, which is the midResult
    // stall.
    if (complete) packets.queue(eof());
    return packets.flush();
}

// A count's result: one column, one row.
bool sendCount(Packets& packets, long long value) {
    packets.queue(std::string(1, '\x01'));
    packets.queue(column("count(*)"));
    packets.queue(eof());
    std::string values;
    putText(values, std::to_string(value));
    packets.queue(values);
    packets.queue(eof());
    return packets.flush();
}

// The answer to the session's check of the connection's character set after its login:
// utf8mb4 on every side, as a real server answers it by default.
bool sendCharsets(Packets& packets) {
    std::string count;
    count += '\x03';
    packets.queue(count);
    for (const char* name :
         {"@@character_set_client", "@@character_set_connection", "@@character_set_results"})
        packets.queue(column(name));
    packets.queue(eof());
    std::string values;
    for (int i = 0; i < 3; ++i)
        putText(values, "utf8mb4");
    packets.queue(values);
    packets.queue(eof());
    return packets.flush();
}

} // namespace

StallServer::StallServer(Stall stall, const std::string& unixPath)
    : FStall(stall), FUnixPath(unixPath) {
    if (pipe(FStopPipe) != 0) throw std::runtime_error("pipe");
    if (!FUnixPath.empty()) {
        // A socket file left at this path would make bind fail.
        unlink(FUnixPath.c_str());
        FListenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, FUnixPath.c_str(), sizeof address.sun_path - 1);
        if (bind(FListenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("bind " + FUnixPath);
    } else {
        FListenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port is still 0 from the initialisation, so the system picks a free one, and
        // getsockname reads back which.
        if (bind(FListenFd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            getsockname(FListenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("bind 127.0.0.1");
        FPort = ntohs(address.sin_port);
    }
    if (listen(FListenFd, 8) != 0) throw std::runtime_error("listen");
    // Started last, since serve uses the listening socket and the pipe at once.
    FThread = std::thread([this] { serve(); });
}

StallServer::~StallServer() {
    // The byte is never read, so the pipe stays readable and every later poll on it sees the stop
    // as well. The descriptors are closed only after the join, because the thread uses them until
    // then.
    [[maybe_unused]] ssize_t written = write(FStopPipe[1], "x", 1);
    FThread.join();
    close(FListenFd);
    close(FStopPipe[0]);
    close(FStopPipe[1]);
    if (!FUnixPath.empty()) unlink(FUnixPath.c_str());
}

std::string StallServer::loginAnswers() const {
    // The server's thread may be appending while a test reads, so the copy is made under the lock.
    const std::lock_guard<std::mutex> lock(FAnswersMutex);
    return FLoginAnswers;
}

void StallServer::serve() {
    // One client at a time: a search opens one connection.
    for (;;) {
        pollfd fds[2] = {{FListenFd, POLLIN, 0}, {FStopPipe[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        // Checked before accepting, so a connection still waiting at the stop is not served.
        if (fds[1].revents != 0) return;
        const int fd = accept4(FListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++FAccepted;
        session(fd);
        close(fd);
    }
}

void StallServer::silence(int fd) {
    char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {FStopPipe[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents != 0) return;
        // Whatever the client still says goes unanswered; its close ends the wait.
        if (read(fd, buffer, sizeof buffer) <= 0) return;
    }
}

bool StallServer::stopping() const {
    pollfd stop{FStopPipe[0], POLLIN, 0};
    // A timeout of 0 only looks and never waits; endlessRows asks this between its writes, where
    // no other poll watches the pipe.
    return poll(&stop, 1, 0) > 0;
}

bool StallServer::drip(int fd, const std::string& bytes, int pause) {
    for (char byte : bytes) {
        if (::send(fd, &byte, 1, MSG_NOSIGNAL) != 1) return false;
        pollfd fds[2] = {{fd, POLLIN, 0}, {FStopPipe[0], POLLIN, 0}};
        // The poll is also the pause: it times out after that many milliseconds when nothing
        // happens. If the client says something, the next byte follows sooner.
        if (poll(fds, 2, pause) > 0) {
            if (fds[1].revents != 0) return false;
            // The client's close, or whatever it says meanwhile, which goes unread.
            char buffer[4096];
            if (read(fd, buffer, sizeof buffer) <= 0) return false;
        }
    }
    return true;
}

void StallServer::session(int fd) {
    Packets packets(fd);
    if (FStall == Stall::noGreeting) return silence(fd);
    std::string payload;
    if (FStall == Stall::drippedGreeting) {
        Packets framing(-1);
        framing.queue(greeting());
        drip(fd, framing.queued(), 500);
        return;
    }
    if (!packets.send(greeting()) || !packets.receive(payload)) return;
    if (FStall == Stall::afterLogin) return silence(fd);
    if (!FLoginMethod.empty()) {
        // The dialog method's data is its first question: 4 marks a password prompt.
        const std::string data = FLoginMethod == "dialog"
                                     ? std::string("\x04Password: ")
                                     : std::string("abcdefghijklmnopqrst\0", 21);
        if (!packets.send("\xfe" + FLoginMethod + '\0' + data)) return;
        if (!packets.receive(payload)) return;
        const std::lock_guard<std::mutex> lock(FAnswersMutex);
        FLoginAnswers += payload;
    }
    if (!packets.send(ok())) return;
    bool resultSent = false;
    while (packets.receive(payload) && !payload.empty()) {
        const auto command = static_cast<std::uint8_t>(payload[0]);
        if (command == ComQuit) return;
        if (command == ComPing) {
            if (FStall == Stall::atClosingPing && resultSent) return silence(fd);
            if (!packets.send(ok())) return;
        } else if (command == ComQuery && payload.find("ielog") != std::string::npos) {
            if (FOnStatement) FOnStatement();
            // The count that goes before a limited listing: the stalls come with the rows.
            if (payload.find("count(*)") != std::string::npos && FStall != Stall::okToSelect) {
                if (FStall == Stall::none && FOnStatement) return silence(fd);
                if (!sendCount(packets, FStall == Stall::midResult     ? HeadRows + 1
                                        : FStall == Stall::endlessRows ? INT32_MAX
                                                                       : 3))
                    return;
                continue;
            }
            if (FStall == Stall::midResult) {
                sendResult(packets, HeadRows, false);
                return silence(fd);
            }
            if (FStall == Stall::okToSelect) {
                if (!packets.send(ok(12345))) return;
                continue;
            }
            if (FStall == Stall::drippedRows) {
                queueColumns(packets);
                if (!packets.flush()) return;
                for (int i = 0; i < 3; ++i)
                    packets.queue(row(i));
                packets.queue(eof());
                drip(fd, packets.queued(), 1000);
                return;
            }
            if (FStall == Stall::endlessRows) {
                queueColumns(packets);
                // Long rows, so that a client storing them grows fast.
                const std::string path(1000, 'p');
                for (int i = 0;; ++i) {
                    packets.queue(row(i, path));
                    if (i % 100 == 99 && (!packets.flush() || stopping())) return;
                }
            }
            // The test has cut the network: a peer that is gone answers nothing, and the
            // wait must stay stoppable, as the client's close never arrives.
            if (FStall == Stall::none && FOnStatement) return silence(fd);
            if (!sendResult(packets, 3, true)) return;
            resultSent = true;
        } else if (command == ComQuery &&
                   payload.find("@@character_set_client") != std::string::npos) {
            if (!sendCharsets(packets)) return;
        } else {
            // Anything else a session may send first is accepted.
            if (!packets.send(ok())) return;
        }
    }
}

} // namespace reliability
