// A MariaDB server of a test program's own, for faults the shared server must not suffer:
// stopping, killing, dropping its database or filling its table with hostile rows.
#pragma once

#include <string>

namespace reliability {

// The run folder's folder of private servers (NAVLOOK_PRIVATE_SERVERS), made when it is
// not there yet; aborts the program when the variable is not set.
std::string privateServersFolder();

class PrivateServer {
  public:
    // Starts a fresh server with the suite's fixture in a folder named after the program,
    // with the given server options (each "--name=value", blank-separated) if any.
    explicit PrivateServer(const std::string& name, const std::string& options = "");
    // Stops it in every case, also when a test failed.
    ~PrivateServer();

    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    void start();
    // Starts the server again from scratch with other server options.
    void restart(const std::string& options);
    void stop();
    // SIGKILL, as a crashing or powered-off server; no shutdown work on its side.
    void kill();
    bool running() const { return FRunning; }

    const std::string& socket() const { return FSocket; }
    // Its TCP port on 127.0.0.1.
    int port() const;
    // Runs statements as root on the server's socket and returns the batch output.
    std::string sql(const std::string& statements) const;

  private:
    std::string FDir;
    std::string FSocket;
    std::string FOptions;
    bool FRunning = false;
};

// Makes the host "localhost" reach the given socket for every later session: the
// client library reads MYSQL_UNIX_PORT once when it is loaded, so this reloads it.
void pointClientAt(const std::string& socket);

// An endpoint that refuses every connection at once: bound, but never listening, so
// nothing else can take it while the test holds it.
class RefusingEndpoint {
  public:
    RefusingEndpoint(); // a Unix socket among the private servers, a TCP port on 127.0.0.1
    ~RefusingEndpoint();
    RefusingEndpoint(const RefusingEndpoint&) = delete;
    RefusingEndpoint& operator=(const RefusingEndpoint&) = delete;

    const std::string& socket() const { return FSocket; }
    int port() const { return FPort; }

  private:
    std::string FSocket;
    int FPort = 0;
    int FUnixFd = -1;
    int FTcpFd = -1;
};

} // namespace reliability
