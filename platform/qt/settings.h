// The three connection settings that fill the main window's connection boxes (and the
// headless search's defaults). They are only read, never written.
//
// The server address and the user name come from the INI file connectionSettingsFile()
// (keys connection/host and connection/user); the password comes from the desktop
// keyring through the Secret Service, never from a file: the item with the attributes
// service "navlook" and user <the user name>. Texts are UTF-8.
#pragma once

#include <optional>
#include <string>

namespace platform {

struct ConnectionSettings {
    std::optional<std::string> host;     // absent when not set
    std::optional<std::string> user;
    std::optional<std::string> password; // kept in the desktop keyring, never in a file
};

// The user name that the connection boxes show when none is set; the keyring
// password of that user is the one read then.
inline constexpr const char* DefaultUserName = "orv";

// The keyring item's attribute that names this program.
inline constexpr const char* KeyringService = "navlook";

// $XDG_CONFIG_HOME/navlook/navlook.conf, or ~/.config/navlook/navlook.conf.
std::string connectionSettingsFile();

// Any setting that is not there (no file, no key, no session bus, no keyring service,
// a locked keyring or no such item) is absent; nothing is reported, and the keyring is
// given a short, bounded wait.
ConnectionSettings readConnectionSettings();

// The same with the server address and user name from the given INI file.
ConnectionSettings readConnectionSettings(const std::string& settingsFile);

} // namespace platform
