#include "tls_probe.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "platform/socket_deadline.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// The capability flags of the MySQL protocol that the request for TLS names.
constexpr std::uint32_t ClientLongPassword = 1;
constexpr std::uint32_t ClientProtocol41 = 512;
constexpr std::uint32_t ClientSsl = 2048;
constexpr std::uint32_t ClientSecureConnection = 32768;
constexpr std::uint32_t ClientPluginAuth = 1u << 19;
// utf8mb4_general_ci, as the library names the connection's character set first.
constexpr unsigned char GreetingCharset = 45;
// A greeting is some 100 bytes; anything near this is not a MySQL server's.
constexpr std::size_t MaxGreetingBytes = 64 * 1024;

class Wait {
  public:
    explicit Wait(unsigned int seconds)
        : FEnd(seconds == 0 ? std::nullopt
                            : std::optional(Clock::now() + std::chrono::seconds(seconds))) {}
    // For SocketDeadline::waitForSocket: what is left (at least 1 ms), or -1 for no bound.
    int milliseconds() const {
        if (!FEnd) return -1;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(*FEnd - Clock::now()).count();
        return left < 1 ? 1 : static_cast<int>(left);
    }
    // 1 ready, 0 the time is up, -1 an error.
    int forSocket(int fd, bool reading) const {
        return SocketDeadline::waitForSocket(fd, reading, milliseconds());
    }

  private:
    std::optional<Clock::time_point> FEnd;
};

class Socket {
  public:
    Socket() = default;
    ~Socket() {
        if (FFd >= 0) close(FFd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    void reset(int fd) {
        if (FFd >= 0) close(FFd);
        FFd = fd;
    }
    int get() const { return FFd; }

  private:
    int FFd = -1;
};

ServerTls outcome(ServerTls::Kind kind, std::string problem) {
    ServerTls tls;
    tls.kind = kind;
    tls.problem = std::move(problem);
    return tls;
}

std::string timeText(int ready) {
    return ready == 0 ? "no answer within the connect timeout" : std::strerror(errno);
}

// A connected socket to one of the host's addresses, tried in the order given, as the
// client library tries them; why not otherwise.
std::string connectTo(const std::string& host, int port, const Wait& wait, Socket& socket,
                      bool& timedOut) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int error = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); error != 0)
        return "unknown server host '" + host + "' (" + gai_strerror(error) + ")";
    const std::unique_ptr<addrinfo, void (*)(addrinfo*)> addresses(found, freeaddrinfo);
    std::string why = "no address";
    for (const addrinfo* each = found; each != nullptr; each = each->ai_next) {
        socket.reset(::socket(each->ai_family, each->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                              each->ai_protocol));
        if (socket.get() < 0) {
            why = std::strerror(errno);
            continue;
        }
        if (connect(socket.get(), each->ai_addr, each->ai_addrlen) == 0) return "";
        if (errno != EINPROGRESS) {
            why = std::strerror(errno);
            continue;
        }
        const int ready = wait.forSocket(socket.get(), false);
        int error = 0;
        socklen_t length = sizeof error;
        if (ready == 1 && getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
            error == 0)
            return "";
        why = ready == 1 ? std::strerror(error) : timeText(ready);
        timedOut = ready == 0;
    }
    socket.reset(-1);
    return "cannot connect to '" + host + "' port " + service + " (" + why + ")";
}

// Exactly size bytes; the problem otherwise.
std::string readExactly(int fd, unsigned char* into, std::size_t size, const Wait& wait,
                        bool* timedOut = nullptr) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = recv(fd, into + got, size - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) return "the server closed the connection";
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return std::strerror(errno);
        if (const int ready = wait.forSocket(fd, true); ready != 1) {
            if (timedOut != nullptr) *timedOut = ready == 0;
            return timeText(ready);
        }
    }
    return "";
}

std::string writeAll(int fd, const unsigned char* bytes, std::size_t size, const Wait& wait) {
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t n = send(fd, bytes + sent, size - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return std::strerror(errno);
        if (const int ready = wait.forSocket(fd, false); ready != 1) return timeText(ready);
    }
    return "";
}

// The greeting's capability flags (the lower 16 bits, where CLIENT_SSL is); the problem in
// why otherwise.
std::optional<std::uint32_t> greetingCapabilities(const std::vector<unsigned char>& greeting,
                                                  std::string& why) {
    if (!greeting.empty() && greeting[0] == 0xFF) {
        // An error packet: its number, then (protocol 4.1) '#' and a state, then the text.
        std::size_t text = 3;
        if (greeting.size() > 3 && greeting[3] == '#') text = 9;
        why = "the server answered with an error";
        if (greeting.size() > text)
            why += ": " + std::string(greeting.begin() + static_cast<long>(text), greeting.end());
        return std::nullopt;
    }
    if (greeting.empty() || greeting[0] != 10) {
        why = "the server's greeting is not one of protocol 10";
        return std::nullopt;
    }
    const auto versionEnd = std::find(greeting.begin() + 1, greeting.end(), 0);
    // The version, the thread id (4), the scramble's first part (8) and a filler (1).
    const std::size_t flags = static_cast<std::size_t>(versionEnd - greeting.begin()) + 1 + 13;
    if (versionEnd == greeting.end() || flags + 2 > greeting.size()) {
        why = "the server's greeting is cut short";
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(greeting[flags] | (greeting[flags + 1] << 8));
}

std::string hexOf(const unsigned char* bytes, unsigned int size) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        if (i > 0) text += ':';
        text += Digits[bytes[i] >> 4];
        text += Digits[bytes[i] & 15];
    }
    return text;
}

std::string digestOf(X509* certificate, const EVP_MD* kind) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (X509_digest(certificate, kind, digest, &size) != 1) return "";
    return hexOf(digest, size);
}

std::string sslError() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return std::strerror(errno);
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

// The TLS handshake without any check of the certificate, which is the caller's to judge.
ServerTls handshake(int fd, const Wait& wait) {
    const std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> context(SSL_CTX_new(TLS_client_method()),
                                                               SSL_CTX_free);
    if (!context) return outcome(ServerTls::Kind::failed, "TLS cannot be set up: " + sslError());
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_NONE, nullptr);
    const std::unique_ptr<SSL, void (*)(SSL*)> ssl(SSL_new(context.get()), SSL_free);
    if (!ssl || SSL_set_fd(ssl.get(), fd) != 1)
        return outcome(ServerTls::Kind::failed, "TLS cannot be set up: " + sslError());
    for (;;) {
        const int result = SSL_connect(ssl.get());
        if (result == 1) break;
        const int error = SSL_get_error(ssl.get(), result);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
            return outcome(ServerTls::Kind::failed, "the TLS handshake failed: " + sslError());
        if (const int ready = wait.forSocket(fd, error == SSL_ERROR_WANT_READ); ready != 1)
            return outcome(ServerTls::Kind::failed, "the TLS handshake failed: " + timeText(ready));
    }
    const std::unique_ptr<X509, void (*)(X509*)> certificate(SSL_get1_peer_certificate(ssl.get()),
                                                             X509_free);
    if (!certificate)
        return outcome(ServerTls::Kind::failed, "the server showed no certificate in TLS");
    ServerTls tls;
    tls.kind = ServerTls::Kind::certificate;
    tls.sha256 = digestOf(certificate.get(), EVP_sha256());
    tls.sha1 = digestOf(certificate.get(), EVP_sha1());
    if (tls.sha256.empty() || tls.sha1.empty())
        return outcome(ServerTls::Kind::failed, "the certificate's fingerprint: " + sslError());
    return tls;
}

} // namespace

ServerTls probeServerTls(const std::string& host, int port, unsigned int timeoutSeconds) {
    const Wait wait(timeoutSeconds);
    Socket socket;
    bool timedOut = false;
    if (std::string why = connectTo(host, port, wait, socket, timedOut); !why.empty())
        return outcome(timedOut ? ServerTls::Kind::unreachable : ServerTls::Kind::failed, why);
    unsigned char header[4];
    if (std::string why = readExactly(socket.get(), header, sizeof header, wait, &timedOut);
        !why.empty()) {
        ServerTls tls = outcome(timedOut ? ServerTls::Kind::unreachable : ServerTls::Kind::failed,
                                "no greeting from the server: " + why);
        tls.connected = true;
        return tls;
    }
    const std::size_t size = header[0] | (header[1] << 8) | (header[2] << 16);
    if (size > MaxGreetingBytes)
        return outcome(ServerTls::Kind::failed, "the server's greeting is far too long");
    std::vector<unsigned char> greeting(size);
    if (std::string why = readExactly(socket.get(), greeting.data(), size, wait); !why.empty())
        return outcome(ServerTls::Kind::failed, "the server's greeting: " + why);
    std::string why;
    const std::optional<std::uint32_t> capabilities = greetingCapabilities(greeting, why);
    if (!capabilities) return outcome(ServerTls::Kind::failed, why);
    if ((*capabilities & ClientSsl) == 0) return outcome(ServerTls::Kind::noTls, "");
    // The SSL request: the flags, the largest packet, the character set and 23 bytes of
    // zeros (MariaDB's own capabilities among them: none), as the packet after the greeting.
    const std::uint32_t flags = ClientLongPassword | ClientProtocol41 | ClientSsl |
                                ClientSecureConnection | ClientPluginAuth;
    const std::uint32_t maxPacket = 1u << 24;
    unsigned char request[4 + 32] = {32, 0, 0, static_cast<unsigned char>(header[3] + 1)};
    for (int i = 0; i < 4; ++i) {
        request[4 + i] = static_cast<unsigned char>(flags >> (8 * i));
        request[8 + i] = static_cast<unsigned char>(maxPacket >> (8 * i));
    }
    request[12] = GreetingCharset;
    if (std::string sendWhy = writeAll(socket.get(), request, sizeof request, wait);
        !sendWhy.empty())
        return outcome(ServerTls::Kind::failed, "the request for TLS: " + sendWhy);
    return handshake(socket.get(), wait);
}

} // namespace platform
