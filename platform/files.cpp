/*
 * Tells whether a path leads to a regular file, either from its metadata alone or by opening it,
 * which also brings out missing permissions.
 */
#include "files.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::string> whyNotReadableFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::string(std::strerror(errno));
    // Asks the open descriptor, not the path, so the answer concerns the very file that was
    // opened.
    struct stat info {};
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    close(fd);
    if (!regular) return std::string("not a regular file");
    return std::nullopt;
}

} // namespace platform
