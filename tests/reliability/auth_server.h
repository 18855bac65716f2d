// A MySQL server of our own that answers the login as an attacker on the network would:
// it asks for the login methods that may hand over the password, offers TLS with a
// certificate of its own or no TLS at all, and records every byte that it reads. Beside
// it, a proxy in front of a real server that hides the server's TLS from the client.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace reliability {

enum class AuthBehaviour {
    // Greets with caching_sha2_password and answers its scramble with "full
    // authentication" (01 04): the client must then send the password, in clear, inside
    // TLS or encrypted to a key that the server sends on request.
    fullAuthentication,
    // Greets with mysql_native_password, then switches the client to sha256_password and
    // sends its own public key when asked.
    sha256Switch,
    // Takes any mysql_native_password login.
    nativeLogin,
    // Greets with mysql_native_password, then switches the client to the login method
    // named in switchMethod, and refuses whatever the client answers.
    namedSwitch,
};

struct AuthServerSetup {
    AuthBehaviour behaviour = AuthBehaviour::nativeLogin;
    // PEM files: the certificate and its key offered with TLS (the greeting offers no TLS
    // without them),
    // and the RSA key pair whose public half it sends and whose private half it decrypts
    // with.
    std::string certificate, certificateKey;
    std::string rsaPrivateKey, rsaPublicKey;
    // For namedSwitch: the method's name as the server sends it.
    std::string switchMethod;
    // The login is taken when the password recovered is this one.
    std::string password;
    // Listens on this Unix socket as well as on 127.0.0.1 at a free TCP port.
    std::string unixPath;
    // The user id that a client sees listening on the Unix socket (SO_PEERCRED); -1: the
    // test's own. Another one needs root.
    long unixListener = -1;
    // Called as each client connects, before the greeting: whatever the client's files
    // are changed into from then on, its check of them has been made.
    std::function<void()> onConnect;
    // When not empty, the login is answered with an error of this text, its bytes as
    // they stand.
    std::string loginError;
};

class AuthServer {
  public:
    explicit AuthServer(const AuthServerSetup& setup);
    ~AuthServer();

    AuthServer(const AuthServer&) = delete;
    AuthServer& operator=(const AuthServer&) = delete;

    int port() const { return FPort; }
    const std::string& socket() const { return FSetup.unixPath; }

    // What the last connections left, once each of them has ended: every byte read from
    // the clients (after a TLS handshake, as TLS delivered them), and the password as far
    // as the server could read it (in clear, or decrypted with its private key). Both
    // start empty again after it.
    struct Record {
        int connections = 0;
        std::string received;
        std::string recoveredPassword;
    };
    Record take();

  private:
    void serve();
    void session(int fd);

    AuthServerSetup FSetup;
    int FPort = 0;
    int FTcpFd = -1;
    int FUnixFd = -1;
    int FStopPipe[2] = {-1, -1};
    std::mutex FMutex;
    std::condition_variable FEnded;
    int FAccepted = 0;
    int FFinished = 0;
    Record FRecord;
    std::thread FThread;
};

// Relays between a client and a real server at 127.0.0.1:port, clearing CLIENT_SSL in
// the server's greeting so that the client believes the server offers no TLS. Records
// what the client sends.
class TlsStrippingProxy {
  public:
    explicit TlsStrippingProxy(int serverPort);
    ~TlsStrippingProxy();

    TlsStrippingProxy(const TlsStrippingProxy&) = delete;
    TlsStrippingProxy& operator=(const TlsStrippingProxy&) = delete;

    int port() const { return FPort; }
    // What the clients sent after the greeting, once their connections have ended; empty
    // again after it.
    std::string take();

  private:
    void serve();
    void relay(int client);

    int FServerPort;
    int FPort = 0;
    int FListenFd = -1;
    int FStopPipe[2] = {-1, -1};
    std::mutex FMutex;
    std::condition_variable FEnded;
    int FAccepted = 0;
    int FFinished = 0;
    std::string FReceived;
    std::thread FThread;
};

} // namespace reliability
