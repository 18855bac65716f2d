// Whether a file that an option names can be read, asked before anything connects.
#pragma once

#include <optional>
#include <string>

namespace platform {

// Why path is not a regular file that this process can read; nothing when it is.
std::optional<std::string> unreadableFileReason(const std::string& path);

} // namespace platform
