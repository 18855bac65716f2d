/*
 * Copies a regular file into an anonymous memory file and seals it, so that its bytes can be
 * reopened by path but no longer changed. SealedCopy::of reads the source in full, writes the
 * bytes to a new descriptor and only then adds the seals. The object owns that descriptor, and its
 * path works only while the descriptor stays open.
 */
#include "sealed_copy.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::string errorText() {
    return std::strerror(errno);
}

bool writeAll(int fd, const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted write has written nothing, so the same offset is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The whole file, when it is a regular file of at most SealedCopy::MaxBytes.
std::optional<std::string> readRegularFile(const std::string& path, std::string& why) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = errorText();
        return std::nullopt;
    }
    std::optional<std::string> content;
    struct stat info {};
    // fstat looks at the open descriptor, so the type checked is that of the file read below,
    // whatever the path names by then.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = "not a regular file";
    } else {
        std::string bytes;
        char buffer[16384];
        ssize_t n = 0;
        // Bounded while reading: the file may grow after fstat.
        while (bytes.size() <= SealedCopy::MaxBytes) {
            // The last read may pass MaxBytes by up to one buffer; the size test after the loop
            // then refuses the file.
            n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        if (n < 0)
            why = errorText();
        else if (bytes.size() > SealedCopy::MaxBytes)
            why = "larger than 16 MiB";
        else
            content = std::move(bytes);
    }
    close(fd);
    return content;
}

} // namespace

std::optional<SealedCopy> SealedCopy::of(const std::string& path, std::string& why) {
    const std::optional<std::string> bytes = readRegularFile(path, why);
    if (!bytes) return std::nullopt;
    const int fd = memfd_create("navlook-file", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        why = "no memory file for its copy: " + errorText();
        return std::nullopt;
    }
    // From here copy owns fd, so the failure return below closes it too.
    SealedCopy copy(fd);
    constexpr int Seals = F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;
    // The bytes go in first, since the grow and write seals would make writeAll fail.
    if (!writeAll(fd, *bytes) || fcntl(fd, F_ADD_SEALS, Seals) != 0) {
        why = "its copy could not be made: " + errorText();
        return std::nullopt;
    }
    return copy;
}

// Descriptor 7 gives /proc/self/fd/7.
SealedCopy::SealedCopy(int fd) : FFd(fd), FPath("/proc/self/fd/" + std::to_string(fd)) {}

// The source is left with -1, so its destructor closes nothing.
SealedCopy::SealedCopy(SealedCopy&& other) noexcept
    : FFd(std::exchange(other.FFd, -1)), FPath(std::move(other.FPath)) {}

SealedCopy& SealedCopy::operator=(SealedCopy&& other) noexcept {
    if (this != &other) {
        if (FFd >= 0) close(FFd);
        FFd = std::exchange(other.FFd, -1);
        FPath = std::move(other.FPath);
    }
    return *this;
}

SealedCopy::~SealedCopy() {
    if (FFd >= 0) close(FFd);
}

} // namespace platform
