// The server behind a Unix socket's path, known before anything is sent to it: the path
// held to the socket it names now, and the credentials of whoever listens there.
#pragma once

#include <optional>
#include <string>

namespace platform {

// Who listens on a socket, as the kernel recorded it when the server started listening.
struct SocketPeer {
    long pid = 0;
    unsigned int uid = 0;
    unsigned int gid = 0;
};

class PinnedSocketPath {
  public:
    // Holds the socket that the path names now, or nothing (why set) when the path names
    // no socket that can be held.
    static std::optional<PinnedSocketPath> of(const std::string& path, std::string& why);

    PinnedSocketPath(PinnedSocketPath&& other) noexcept;
    PinnedSocketPath& operator=(PinnedSocketPath&& other) noexcept;
    PinnedSocketPath(const PinnedSocketPath&) = delete;
    PinnedSocketPath& operator=(const PinnedSocketPath&) = delete;
    ~PinnedSocketPath();

    // /proc/self/fd/N: reaches the held socket as long as this object lives, whatever
    // becomes of the original path (renamed, replaced by another socket).
    const std::string& path() const { return FPath; }

    // Connects once and reads the peer's credentials, sending nothing; nothing (why set)
    // when no server answers within timeoutSeconds (0: the system's own wait).
    std::optional<SocketPeer> peer(unsigned int timeoutSeconds, std::string& why) const;

  private:
    explicit PinnedSocketPath(int fd);
    int FFd = -1;
    std::string FPath;
};

// The user id of an account by its name; nothing when there is no such account.
std::optional<unsigned int> userIdOf(const char* name);
// The user the program runs as (its effective user id).
unsigned int currentUserId();
// An account's name by its user id; empty when it has none.
std::string userNameOf(unsigned int uid);

} // namespace platform
