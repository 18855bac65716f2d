/*
 * Tests a path with stat, then its type, then access; the first failure gives the reason.
 */
#include "readable_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

std::optional<std::string> unreadableFileReason(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::string(std::strerror(errno));
    if (!S_ISREG(info.st_mode)) return std::string("not a regular file");
    // access judges by the real user ID, not the effective one.
    if (access(path.c_str(), R_OK) != 0) return std::string(std::strerror(errno));
    return std::nullopt;
}

} // namespace platform
