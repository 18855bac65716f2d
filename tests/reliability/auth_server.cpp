#include "auth_server.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

namespace reliability {

namespace {

constexpr std::uint32_t ClientLongPassword = 1, ClientLongFlag = 4, ClientConnectWithDb = 8,
                        ClientProtocol41 = 0x200, ClientSsl = 0x800, ClientTransactions = 0x2000,
                        ClientSecureConnection = 0x8000, ClientPluginAuth = 0x80000;
constexpr std::uint8_t ComQuit = 0x01, ComQuery = 0x03;
constexpr std::uint8_t Utf8mb4GeneralCi = 45;
const std::string Scramble = "abcdefghijklmnopqrst"; // 20 bytes, as both SHA-256 methods use

// A session may never be held for ever by a client that neither speaks nor goes.
constexpr int ReadTimeoutSeconds = 20;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void put16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>((v >> 8) & 0xff);
}
void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}
void putText(std::string& s, const std::string& text) {
    s += static_cast<char>(text.size()); // the texts here are short
    s += text;
}
std::uint32_t get32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<std::uint8_t>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

// The socket, or the TLS session on it once the client asked for TLS; every byte read
// is recorded.
class Wire {
  public:
    Wire(int fd, std::string& record) : FFd(fd), FRecord(record) {}
    ~Wire() {
        if (FSsl != nullptr) SSL_free(FSsl);
    }
    Wire(const Wire&) = delete;
    Wire& operator=(const Wire&) = delete;

    bool startTls(SSL_CTX* context) {
        FSsl = SSL_new(context);
        SSL_set_fd(FSsl, FFd);
        return SSL_accept(FSsl) == 1;
    }
    bool send(const std::string& payload) {
        std::string packet;
        put16(packet, payload.size() & 0xffff);
        packet += static_cast<char>((payload.size() >> 16) & 0xff);
        packet += static_cast<char>(FSequence++);
        packet += payload;
        std::size_t done = 0;
        while (done < packet.size()) {
            const int n =
                FSsl != nullptr
                    ? SSL_write(FSsl, packet.data() + done, static_cast<int>(packet.size() - done))
                    : static_cast<int>(
                          ::send(FFd, packet.data() + done, packet.size() - done, MSG_NOSIGNAL));
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    bool receive(std::string& payload) {
        std::string head;
        if (!readExactly(head, 4)) return false;
        const std::size_t length = static_cast<std::uint8_t>(head[0]) |
                                   static_cast<std::uint8_t>(head[1]) << 8 |
                                   static_cast<std::uint8_t>(head[2]) << 16;
        FSequence = static_cast<std::uint8_t>(static_cast<std::uint8_t>(head[3]) + 1);
        return readExactly(payload, length);
    }
    void newCommand() { FSequence = 0; }

  private:
    bool readExactly(std::string& out, std::size_t length) {
        out.assign(length, '\0');
        std::size_t done = 0;
        while (done < length) {
            const int n = FSsl != nullptr
                              ? SSL_read(FSsl, out.data() + done, static_cast<int>(length - done))
                              : static_cast<int>(::read(FFd, out.data() + done, length - done));
            if (n <= 0) return false;
            FRecord.append(out.data() + done, static_cast<std::size_t>(n));
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    int FFd;
    SSL* FSsl = nullptr;
    std::uint8_t FSequence = 0;
    std::string& FRecord;
};

std::string greeting(bool offerTls, const std::string& method) {
    std::uint32_t caps = ClientLongPassword | ClientLongFlag | ClientConnectWithDb |
                         ClientProtocol41 | ClientTransactions | ClientSecureConnection |
                         ClientPluginAuth;
    if (offerTls) caps |= ClientSsl;
    std::string s;
    s += '\x0a';
    s += "8.0.36-auth-test";
    s += '\0';
    put32(s, 11);
    s += Scramble.substr(0, 8);
    s += '\0';
    put16(s, caps & 0xffff);
    s += static_cast<char>(Utf8mb4GeneralCi);
    put16(s, 2);
    put16(s, caps >> 16);
    s += static_cast<char>(21);
    s += std::string(10, '\0');
    s += Scramble.substr(8);
    s += '\0';
    s += method;
    s += '\0';
    return s;
}

std::string ok() {
    std::string s("\x00\x00\x00", 3);
    put16(s, 2);
    put16(s, 0);
    return s;
}

std::string accessDenied(const std::string& text = "Access denied") {
    std::string s("\xff", 1);
    put16(s, 1045);
    s += "#28000" + text;
    return s;
}

std::string eof() {
    std::string s("\xfe", 1);
    put16(s, 0);
    put16(s, 2);
    return s;
}

std::string column(const std::string& name) {
    std::string s;
    for (const char* part : {"def", "", "", ""})
        putText(s, part);
    putText(s, name);
    putText(s, name);
    s += '\x0c';
    put16(s, Utf8mb4GeneralCi);
    put32(s, 1024);
    s += '\xfd';
    put16(s, 0);
    s += '\0';
    put16(s, 0);
    return s;
}

// The session's check of the connection's character set: utf8mb4 on every side.
bool sendCharsets(Wire& wire) {
    const char* names[] = {"@@character_set_client", "@@character_set_connection",
                           "@@character_set_results"};
    if (!wire.send(std::string(1, '\x03'))) return false;
    for (const char* name : names)
        if (!wire.send(column(name))) return false;
    std::string values;
    for (int i = 0; i < 3; ++i)
        putText(values, "utf8mb4");
    return wire.send(eof()) && wire.send(values) && wire.send(eof());
}

// The client plugin named at the end of the login packet.
std::string loginMethod(const std::string& login) {
    if (login.size() < 33) return {};
    std::size_t at = 32;
    at = login.find('\0', at); // user name
    if (at == std::string::npos || at + 1 >= login.size()) return {};
    at += 1 + 1 + static_cast<std::uint8_t>(login[at + 1]); // the scramble's length and bytes
    if ((get32(login, 0) & ClientConnectWithDb) != 0) {
        at = login.find('\0', at);
        if (at == std::string::npos) return {};
        ++at;
    }
    if (at >= login.size()) return {};
    return login.substr(at, login.find('\0', at) - at);
}

// The password in what the client sent: decrypted with the private key where it has
// the key's size, else as clear text; without the closing NUL either way.
std::string recoverPassword(const std::string& answer, const std::string& privateKeyFile) {
    std::string password = answer;
    if (FILE* file = std::fopen(privateKeyFile.c_str(), "r")) {
        EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
        std::fclose(file);
        if (key != nullptr && static_cast<int>(answer.size()) == EVP_PKEY_get_size(key)) {
            password.clear();
            EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(key, nullptr);
            std::vector<unsigned char> plain(answer.size());
            std::size_t length = plain.size();
            if (EVP_PKEY_decrypt_init(context) > 0 &&
                EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_OAEP_PADDING) > 0 &&
                EVP_PKEY_decrypt(context, plain.data(), &length,
                                 reinterpret_cast<const unsigned char*>(answer.data()),
                                 answer.size()) > 0) {
                for (std::size_t i = 0; i < length; ++i)
                    password += static_cast<char>(
                        plain[i] ^ static_cast<unsigned char>(Scramble[i % Scramble.size()]));
            }
            ERR_clear_error();
            EVP_PKEY_CTX_free(context);
        }
        EVP_PKEY_free(key);
    }
    if (!password.empty() && password.back() == '\0') password.pop_back();
    return password;
}

int listenTcp(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || listen(fd, 8) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    port = ntohs(address.sin_port);
    return fd;
}

int listenUnix(const std::string& path, long listener) {
    unlink(path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot bind " + path);
    // The kernel records the listening thread's effective user for SO_PEERCRED. The system
    // call changes the credentials of its own thread alone (the C library's setresuid
    // would change every thread's), and that thread ends with the listen.
    bool listening = false;
    std::thread([&] {
        if (listener >= 0 && syscall(SYS_setresuid, -1, listener, -1) != 0) return;
        listening = listen(fd, 8) == 0;
    }).join();
    if (!listening) throw std::runtime_error("cannot listen on " + path);
    return fd;
}

void limitReads(int fd) {
    timeval wait{ReadTimeoutSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
}

// Waits for a connection on any of the descriptors; -1 once stop has been written.
int acceptNext(const std::vector<int>& listening, int stop) {
    for (;;) {
        std::vector<pollfd> fds{{stop, POLLIN, 0}};
        for (int fd : listening)
            fds.push_back({fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) continue;
        if (fds[0].revents != 0) return -1;
        for (std::size_t i = 1; i < fds.size(); ++i)
            if (fds[i].revents != 0) {
                const int fd = accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) return fd;
            }
    }
}

} // namespace

AuthServer::AuthServer(const AuthServerSetup& setup) : FSetup(setup) {
    if (pipe(FStopPipe) != 0) throw std::runtime_error("pipe");
    FTcpFd = listenTcp(FPort);
    if (!FSetup.unixPath.empty()) FUnixFd = listenUnix(FSetup.unixPath, FSetup.unixListener);
    FThread = std::thread([this] { serve(); });
}

AuthServer::~AuthServer() {
    [[maybe_unused]] ssize_t written = write(FStopPipe[1], "x", 1);
    FThread.join();
    close(FTcpFd);
    if (FUnixFd >= 0) close(FUnixFd);
    close(FStopPipe[0]);
    close(FStopPipe[1]);
    if (!FSetup.unixPath.empty()) unlink(FSetup.unixPath.c_str());
}

AuthServer::Record AuthServer::take() {
    std::unique_lock<std::mutex> lock(FMutex);
    // Loosely bounded: only so that a fault shows as a failure, never as a hang.
    FEnded.wait_for(lock, std::chrono::seconds(30), [this] { return FFinished == FAccepted; });
    Record taken = std::move(FRecord);
    taken.connections = FAccepted;
    FRecord = Record{};
    FAccepted = FFinished = 0;
    return taken;
}

void AuthServer::serve() {
    std::vector<int> listening{FTcpFd};
    if (FUnixFd >= 0) listening.push_back(FUnixFd);
    for (;;) {
        const int fd = acceptNext(listening, FStopPipe[0]);
        if (fd < 0) return;
        {
            const std::lock_guard<std::mutex> lock(FMutex);
            ++FAccepted;
        }
        limitReads(fd);
        if (FSetup.onConnect) FSetup.onConnect();
        session(fd);
        close(fd);
        const std::lock_guard<std::mutex> lock(FMutex);
        ++FFinished;
        FEnded.notify_all();
    }
}

void AuthServer::session(int fd) {
    std::string received, recovered;
    {
        Wire wire(fd, received);
        SSL_CTX* context = nullptr;
        const bool offerTls = !FSetup.certificate.empty();
        if (offerTls) {
            context = SSL_CTX_new(TLS_server_method());
            SSL_CTX_use_certificate_chain_file(context, FSetup.certificate.c_str());
            SSL_CTX_use_PrivateKey_file(context, FSetup.certificateKey.c_str(), SSL_FILETYPE_PEM);
        }
        const std::string firstMethod = FSetup.behaviour == AuthBehaviour::fullAuthentication
                                            ? "caching_sha2_password"
                                            : "mysql_native_password";
        auto login = [&]() -> bool {
            std::string packet;
            if (!wire.send(greeting(offerTls, firstMethod)) || !wire.receive(packet)) return false;
            // A TLS request is the login's first 32 bytes alone.
            if (packet.size() == 32 && (get32(packet, 0) & ClientSsl) != 0) {
                if (context == nullptr || !wire.startTls(context) || !wire.receive(packet))
                    return false;
            }
            if (!FSetup.loginError.empty()) {
                wire.send(accessDenied(FSetup.loginError));
                return false;
            }
            const std::string publicKey = readFile(FSetup.rsaPublicKey);
            std::string answer;
            switch (FSetup.behaviour) {
            case AuthBehaviour::nativeLogin:
                return true;
            case AuthBehaviour::fullAuthentication:
                if (loginMethod(packet) != firstMethod &&
                    (!wire.send("\xfe" + firstMethod + '\0' + Scramble + '\0') ||
                     !wire.receive(answer)))
                    return false;
                if (!wire.send(std::string("\x01\x04", 2)) || !wire.receive(answer)) return false;
                if (answer == "\x02" && (!wire.send("\x01" + publicKey) || !wire.receive(answer)))
                    return false;
                break;
            case AuthBehaviour::namedSwitch:
                if (wire.send("\xfe" + FSetup.switchMethod + '\0' + Scramble + '\0'))
                    wire.receive(answer);
                wire.send(accessDenied());
                return false;
            case AuthBehaviour::sha256Switch:
                if (!wire.send("\xfe" + std::string("sha256_password") + '\0' + Scramble + '\0') ||
                    !wire.receive(answer))
                    return false;
                if (answer == "\x01" && (!wire.send("\x01" + publicKey) || !wire.receive(answer)))
                    return false;
                break;
            }
            recovered = recoverPassword(answer, FSetup.rsaPrivateKey);
            if (recovered == FSetup.password) return true;
            wire.send(accessDenied());
            return false;
        };
        if (login() && wire.send(ok())) {
            std::string command;
            for (wire.newCommand(); wire.receive(command) && !command.empty(); wire.newCommand()) {
                const auto code = static_cast<std::uint8_t>(command[0]);
                if (code == ComQuit) break;
                const bool charsets =
                    code == ComQuery && command.find("@@character_set_client") != std::string::npos;
                if (!(charsets ? sendCharsets(wire) : wire.send(ok()))) break;
            }
        }
        if (context != nullptr) SSL_CTX_free(context);
    }
    const std::lock_guard<std::mutex> lock(FMutex);
    FRecord.received += received;
    FRecord.recoveredPassword += recovered;
}

TlsStrippingProxy::TlsStrippingProxy(int serverPort) : FServerPort(serverPort) {
    if (pipe(FStopPipe) != 0) throw std::runtime_error("pipe");
    FListenFd = listenTcp(FPort);
    FThread = std::thread([this] { serve(); });
}

TlsStrippingProxy::~TlsStrippingProxy() {
    [[maybe_unused]] ssize_t written = write(FStopPipe[1], "x", 1);
    FThread.join();
    close(FListenFd);
    close(FStopPipe[0]);
    close(FStopPipe[1]);
}

std::string TlsStrippingProxy::take() {
    std::unique_lock<std::mutex> lock(FMutex);
    FEnded.wait_for(lock, std::chrono::seconds(30), [this] { return FFinished == FAccepted; });
    FAccepted = FFinished = 0;
    return std::exchange(FReceived, std::string());
}

void TlsStrippingProxy::serve() {
    for (;;) {
        const int client = acceptNext({FListenFd}, FStopPipe[0]);
        if (client < 0) return;
        {
            const std::lock_guard<std::mutex> lock(FMutex);
            ++FAccepted;
        }
        relay(client);
        close(client);
        const std::lock_guard<std::mutex> lock(FMutex);
        ++FFinished;
        FEnded.notify_all();
    }
}

void TlsStrippingProxy::relay(int client) {
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(FServerPort));
    if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(server);
        return;
    }
    limitReads(server);
    limitReads(client);
    std::string fromClient;
    // The greeting: its head, version text, connection id and the scramble's first part,
    // then the low half of the capabilities, where CLIENT_SSL is cleared.
    std::string head(4, '\0');
    std::size_t got = 0;
    bool greeted = false;
    while (got < 4) {
        const ssize_t n = read(server, head.data() + got, 4 - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got == 4) {
        const std::size_t length = static_cast<std::uint8_t>(head[0]) |
                                   static_cast<std::uint8_t>(head[1]) << 8 |
                                   static_cast<std::uint8_t>(head[2]) << 16;
        std::string payload(length, '\0');
        got = 0;
        while (got < length) {
            const ssize_t n = read(server, payload.data() + got, length - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        const std::size_t versionEnd = payload.find('\0', 1);
        const std::size_t capabilities = versionEnd + 1 + 4 + 9;
        if (got == length && versionEnd != std::string::npos && capabilities + 1 < payload.size()) {
            payload[capabilities + 1] =
                static_cast<char>(payload[capabilities + 1] & ~(ClientSsl >> 8));
            const std::string greeting = head + payload;
            greeted = ::send(client, greeting.data(), greeting.size(), MSG_NOSIGNAL) ==
                      static_cast<ssize_t>(greeting.size());
        }
    }
    while (greeted) {
        pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (poll(fds, 2, ReadTimeoutSeconds * 1000) <= 0) break;
        char buffer[16384];
        if (fds[0].revents != 0) {
            const ssize_t n = read(client, buffer, sizeof buffer);
            if (n <= 0) break;
            fromClient.append(buffer, static_cast<std::size_t>(n));
            if (::send(server, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) break;
        }
        if (fds[1].revents != 0) {
            const ssize_t n = read(server, buffer, sizeof buffer);
            if (n <= 0) break;
            if (::send(client, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) break;
        }
    }
    close(server);
    const std::lock_guard<std::mutex> lock(FMutex);
    FReceived += fromClient;
}

} // namespace reliability
