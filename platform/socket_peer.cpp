#include "socket_peer.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

PinnedSocketPath::PinnedSocketPath(int fd)
    : FFd(fd), FPath("/proc/self/fd/" + std::to_string(fd)) {}

std::optional<PinnedSocketPath> PinnedSocketPath::of(const std::string& path, std::string& why) {
    // O_PATH opens nothing of the socket's: it holds the inode, to which a connect through
    // /proc/self/fd/N goes. The listening socket bound there stays the same for as long
    // as it listens; a new one could only be bound at a new inode.
    const int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) {
        why = "not a socket";
        close(fd);
        return std::nullopt;
    }
    return PinnedSocketPath(fd);
}

PinnedSocketPath::PinnedSocketPath(PinnedSocketPath&& other) noexcept
    : FFd(std::exchange(other.FFd, -1)), FPath(std::move(other.FPath)) {}

PinnedSocketPath& PinnedSocketPath::operator=(PinnedSocketPath&& other) noexcept {
    if (this != &other) {
        if (FFd >= 0) close(FFd);
        FFd = std::exchange(other.FFd, -1);
        FPath = std::move(other.FPath);
    }
    return *this;
}

PinnedSocketPath::~PinnedSocketPath() {
    if (FFd >= 0) close(FFd);
}

std::optional<SocketPeer> PinnedSocketPath::peer(unsigned int timeoutSeconds,
                                                 std::string& why) const {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    // A connect waits only while the server's queue of connections is full; the send
    // timeout bounds that wait.
    if (timeoutSeconds != 0) {
        const timeval wait{static_cast<time_t>(timeoutSeconds), 0};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, FPath.c_str(), FPath.size() + 1);
    std::optional<SocketPeer> found;
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        why = std::strerror(errno);
    else if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        why = std::strerror(errno);
    else
        found = SocketPeer{credentials.pid, credentials.uid, credentials.gid};
    close(fd);
    return found;
}

namespace {

// getpwnam_r and getpwuid_r with a buffer that grows as they ask.
template <class Lookup>
std::optional<passwd> lookUpAccount(std::vector<char>& buffer, Lookup lookUp) {
    for (buffer.resize(1024); buffer.size() <= (1u << 20); buffer.resize(buffer.size() * 2)) {
        passwd entry{};
        passwd* found = nullptr;
        const int error = lookUp(&entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE) continue;
        if (error != 0 || found == nullptr) return std::nullopt;
        return entry;
    }
    return std::nullopt;
}

} // namespace

std::optional<unsigned int> userIdOf(const char* name) {
    std::vector<char> buffer;
    const std::optional<passwd> entry =
        lookUpAccount(buffer, [name](passwd* into, char* text, std::size_t size, passwd** found) {
            return getpwnam_r(name, into, text, size, found);
        });
    if (!entry) return std::nullopt;
    return entry->pw_uid;
}

unsigned int currentUserId() {
    return geteuid();
}

std::string userNameOf(unsigned int uid) {
    std::vector<char> buffer;
    const std::optional<passwd> entry =
        lookUpAccount(buffer, [uid](passwd* into, char* text, std::size_t size, passwd** found) {
            return getpwuid_r(uid, into, text, size, found);
        });
    return entry && entry->pw_name != nullptr ? std::string(entry->pw_name) : std::string();
}

} // namespace platform
