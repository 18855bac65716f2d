#include "spool_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string temporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

} // namespace

SpoolFile::SpoolFile() {
    const std::string folder = temporaryFolder();
    FFd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (FFd >= 0) return;
    // A file system without unnamed files: a named one, unlinked at once.
    std::string path = folder + "/navlook-spool-XXXXXX";
    FFd = ::mkostemp(path.data(), O_CLOEXEC);
    if (FFd >= 0) ::unlink(path.c_str());
}

SpoolFile::~SpoolFile() {
    if (FFd >= 0) ::close(FFd);
}

bool SpoolFile::append(std::string_view bytes) {
    if (FFd < 0) return false;
    while (!bytes.empty()) {
        const ssize_t written = ::write(FFd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool SpoolFile::readNext(std::string& piece, std::size_t size) {
    piece.resize(size);
    std::size_t have = 0;
    while (FFd >= 0 && have < size) {
        const ssize_t got = ::pread(FFd, piece.data() + have, size - have, FReadOffset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        have += static_cast<std::size_t>(got);
        FReadOffset += got;
    }
    piece.resize(have);
    return have == size;
}

} // namespace platform
