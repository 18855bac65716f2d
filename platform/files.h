// Questions about files that must not wait: a FIFO or a device in place of a file would
// block whoever opens it to read.
#pragma once

#include <string>

namespace platform {

// True when the path names a regular file (after symbolic links).
bool isRegularFile(const std::string& path);

} // namespace platform
