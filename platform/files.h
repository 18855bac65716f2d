// Questions about files that must not wait: a FIFO or a device in place of a file would
// block whoever opens it to read.
#pragma once

#include <optional>
#include <string>

namespace platform {

// True when the path names a regular file (after symbolic links).
bool isRegularFile(const std::string& path);

// Why the path cannot be read as a regular file (it is missing, cannot be opened, or is
// something else), or nothing when it can. Opened without blocking and closed again.
std::optional<std::string> whyNotReadableFile(const std::string& path);

} // namespace platform
