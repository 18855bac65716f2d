// A MySQL server of our own that speaks just enough of the protocol to log a client in,
// answer pings and run the search's statement, and that falls silent at one chosen
// point: the stalls a real server cannot be made to show on demand.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace reliability {

enum class Stall {
    noGreeting,    // accepts, never sends its greeting
    afterLogin,    // greets, reads the login, never answers it
    midResult,     // sends the head of a large result, then nothing more
    atClosingPing, // delivers the whole result, then answers no ping
    none,          // a well-behaved server (for the cases stalled by the network)
    // Servers that keep a search busy instead of falling silent:
    okToSelect,      // answers the search's select with an OK packet, 12345 rows affected
    drippedGreeting, // sends its greeting a byte every half second
    drippedRows,     // sends the head of a result, then its rows a byte a second
    endlessRows,     // sends rows without end, as fast as the client takes them
};

class StallServer {
  public:
    // On a Unix socket at path when it is given, else on 127.0.0.1 at a free TCP port.
    StallServer(Stall stall, const std::string& unixPath = "");
    ~StallServer();

    StallServer(const StallServer&) = delete;
    StallServer& operator=(const StallServer&) = delete;

    int port() const { return FPort; }
    const std::string& socket() const { return FUnixPath; }
    // Run once when the search's statement arrives, before it is answered (for a test
    // that cuts the network at that moment).
    void onStatement(std::function<void()> action) { FOnStatement = std::move(action); }
    // Connections accepted so far.
    int accepted() const { return FAccepted; }
    // After the client's login, ask it to log in again by this method (as a server may,
    // say "mysql_clear_password" or "dialog"), and keep what it answers.
    void switchLoginTo(const std::string& method) { FLoginMethod = method; }
    // What the client sent in answer to the switch, over all connections.
    std::string loginAnswers() const;

  private:
    void serve();
    void session(int fd);
    // Waits until the client goes or the server stops; a stall is this wait.
    void silence(int fd);
    // Sends bytes one by one, pause milliseconds apart; false once the client has gone or
    // the server stops.
    bool drip(int fd, const std::string& bytes, int pause);
    bool stopping() const;

    Stall FStall;
    std::string FUnixPath;
    int FPort = 0;
    int FListenFd = -1;
    int FStopPipe[2] = {-1, -1};
    std::atomic<int> FAccepted = 0;
    std::function<void()> FOnStatement;
    std::string FLoginMethod;
    mutable std::mutex FAnswersMutex;
    std::string FLoginAnswers;
    std::thread FThread;
};

} // namespace reliability
