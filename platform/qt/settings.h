// The three connection settings that fill the main window's connection boxes (and the
// headless search's defaults). They are only read, never written.
#pragma once

#include <optional>
#include <string>

namespace platform {

struct ConnectionSettings {
    std::optional<std::string> host;     // absent when not set
    std::optional<std::string> user;
    std::optional<std::string> password; // kept in the desktop keyring, never in a file
};

ConnectionSettings readConnectionSettings();

} // namespace platform
