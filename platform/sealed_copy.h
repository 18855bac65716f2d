// A file's bytes read once into sealed memory, for a client library that takes only a
// path and opens it again whenever it likes: whoever can change the file (or the folders
// on its way) could otherwise swap it between the session's check and the library's read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

class SealedCopy {
  public:
    // The file read once, without blocking on a FIFO or a device in its place, and at most
    // MaxBytes long; or nothing, with why set.
    static std::optional<SealedCopy> of(const std::string& path, std::string& why);
    static constexpr std::size_t MaxBytes = 16 << 20;

    SealedCopy(SealedCopy&& other) noexcept;
    SealedCopy& operator=(SealedCopy&& other) noexcept;
    SealedCopy(const SealedCopy&) = delete;
    SealedCopy& operator=(const SealedCopy&) = delete;
    ~SealedCopy();

    // /proc/self/fd/N: opens the copy, as long as this object lives. Nobody can write
    // to it, shrink it or grow it, this process included.
    const std::string& path() const { return FPath; }

  private:
    explicit SealedCopy(int fd);
    int FFd = -1;
    std::string FPath;
};

} // namespace platform
