#include "known_servers.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr long MaxFileBytes = 1 << 20;
constexpr const char* SecondLine = "# navlook-search --forget-server HOST:PORT forgets one.\n";
constexpr const char* FirstLine =
    "# The TLS certificates (SHA-256) of the servers that navlook has met.\n";

std::string errnoText() {
    return std::strerror(errno);
}

class Descriptor {
  public:
    explicit Descriptor(int fd) : FFd(fd) {}
    ~Descriptor() {
        if (FFd >= 0) close(FFd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return FFd; }

  private:
    int FFd;
};

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string(slash == 0 ? "/" : ".")
                                                    : path.substr(0, slash);
}

bool parseLine(const std::string& line, std::string& server, std::string& fingerprint) {
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos || blank == 0) return false;
    server = line.substr(0, blank);
    fingerprint = line.substr(blank + 1);
    const std::size_t colon = server.rfind(':');
    return colon != std::string::npos && colon > 0 && colon + 1 < server.size() &&
           fingerprint.starts_with("SHA256:") && isKnownServerFingerprint(fingerprint.substr(7));
}

KnownServers parse(const std::string& bytes, const std::string& path) {
    KnownServers known;
    std::istringstream lines(bytes);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::string server, fingerprint;
        if (!parseLine(line, server, fingerprint)) {
            known.fingerprints.clear();
            known.problem = path + " line " + std::to_string(number) +
                            " is not \"HOST:PORT SHA256:FINGERPRINT\"";
            return known;
        }
        known.fingerprints[server] = fingerprint.substr(7);
    }
    return known;
}

// Every folder on the way, made with mode 700 as the state folder should be.
std::string makeFolders(const std::string& folder) {
    std::string made;
    std::size_t from = 0;
    while (from != std::string::npos) {
        const std::size_t slash = folder.find('/', from + 1);
        made = folder.substr(0, slash);
        from = slash;
        if (made.empty()) continue;
        if (mkdir(made.c_str(), 0700) != 0 && errno != EEXIST)
            return "the folder " + made + " cannot be made: " + errnoText();
    }
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) return "the folder " + folder + ": " + errnoText();
    if (!S_ISDIR(info.st_mode)) return folder + " is not a folder";
    return "";
}

} // namespace

std::string knownServersFile() {
    const char* stateHome = std::getenv("XDG_STATE_HOME");
    std::string folder;
    // A relative value is to be ignored, as the XDG rules say.
    if (stateHome != nullptr && stateHome[0] == '/') {
        folder = stateHome;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home != nullptr ? home : "") + "/.local/state";
    }
    return folder + "/navlook/known_servers";
}

bool isKnownServerFingerprint(const std::string& text) {
    if (text.size() != 32 * 3 - 1) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool ok = i % 3 == 2 ? c == ':' : (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        if (!ok) return false;
    }
    return true;
}

KnownServers readKnownServers(const std::string& path) {
    KnownServers known;
    // Without blocking, so that a FIFO in the file's place cannot hold the search; the
    // checks are made on the open descriptor, with no time between check and read.
    const Descriptor fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) return known;
        known.problem = path + (errno == ELOOP ? std::string(" is a symbolic link")
                                               : " cannot be opened: " + errnoText());
        return known;
    }
    struct stat info {};
    if (fstat(fd.get(), &info) != 0) {
        known.problem = path + ": " + errnoText();
    } else if (!S_ISREG(info.st_mode)) {
        known.problem = path + " is not a regular file";
    } else if (info.st_uid != geteuid()) {
        known.problem = path + " belongs to another user";
    } else if ((info.st_mode & 07777) != 0600) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        known.problem = path + " has mode " + mode +
                        ", not 600: others could change it (chmod 600 " + path +
                        " once you have checked it)";
    } else if (info.st_size > MaxFileBytes) {
        known.problem = path + " is larger than 1 MiB";
    }
    if (!known.problem.empty()) return known;
    std::string bytes;
    char buffer[16384];
    ssize_t n = 0;
    while ((n = read(fd.get(), buffer, sizeof buffer)) > 0 &&
           bytes.size() <= static_cast<std::size_t>(MaxFileBytes))
        bytes.append(buffer, static_cast<std::size_t>(n));
    if (n < 0) {
        known.problem = path + " cannot be read: " + errnoText();
        return known;
    }
    if (bytes.size() > static_cast<std::size_t>(MaxFileBytes)) {
        known.problem = path + " is larger than 1 MiB";
        return known;
    }
    return parse(bytes, path);
}

std::string updateKnownServers(const std::string& path, const std::string& server,
                               const std::string& fingerprint, bool* found) {
    const std::string folder = folderOf(path);
    if (std::string why = makeFolders(folder); !why.empty()) return why;
    // Two searches that meet new servers at once must not lose one's entry: the folder's
    // lock keeps the read, the change and the rename together.
    const Descriptor folderFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() < 0) return "the folder " + folder + " cannot be opened: " + errnoText();
    if (flock(folderFd.get(), LOCK_EX) != 0)
        return "the folder " + folder + " cannot be locked: " + errnoText();
    KnownServers known = readKnownServers(path);
    if (!known.problem.empty()) return known.problem;
    const bool had = known.fingerprints.contains(server);
    if (found != nullptr) *found = had;
    if (fingerprint.empty() && !had) return "";
    if (fingerprint.empty())
        known.fingerprints.erase(server);
    else
        known.fingerprints[server] = fingerprint;
    std::string text = std::string(FirstLine) + SecondLine;
    for (const auto& [name, each] : known.fingerprints)
        text += name + " SHA256:" + each + "\n";
    std::string temporary = path + ".XXXXXX";
    // mkstemp makes it with mode 600.
    const Descriptor out(mkostemp(temporary.data(), O_CLOEXEC));
    if (out.get() < 0) return "a new " + path + " cannot be made: " + errnoText();
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(out.get(), text.data() + written, text.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    if (written < text.size() || fsync(out.get()) != 0 ||
        rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string why = path + " cannot be written: " + errnoText();
        unlink(temporary.c_str());
        return why;
    }
    return "";
}

} // namespace platform
