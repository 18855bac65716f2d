// The connection settings that fill the main window's connection boxes and choose how
// a session reaches the server (the headless search takes its defaults from them too).
// They are only read, never written.
//
// The keys of the group [connection] come from the INI file connectionSettingsFile();
// the password comes from the desktop keyring through the Secret Service, never from a
// file: the item with the attributes service "navlook" and user <the user name>. Texts
// are UTF-8.
#pragma once

#include <optional>
#include <string>

namespace platform {

struct ConnectionSettings {
    std::optional<std::string> host;     // absent when not set
    std::optional<std::string> user;
    std::optional<std::string> password; // kept in the desktop keyring, never in a file
    // How the session connects, each as written in the file; the connection options
    // judge them.
    std::optional<std::string> connectTimeout; // connect_timeout
    std::optional<std::string> readTimeout;    // read_timeout
    std::optional<std::string> searchTimeout;  // search_timeout
    std::optional<std::string> tls;            // tls
    std::optional<std::string> tlsCa;          // tls_ca
    std::optional<std::string> charset;        // charset
    // Why the file was passed over, when it exists but was not read.
    std::optional<std::string> fileProblem;
};

// The user name that the connection boxes show when none is set; the keyring
// password of that user is the one read then.
inline constexpr const char* DefaultUserName = "orv";

// The keyring item's attribute that names this program.
inline constexpr const char* KeyringService = "navlook";

// $XDG_CONFIG_HOME/navlook/navlook.conf, or ~/.config/navlook/navlook.conf.
std::string connectionSettingsFile();

// The file's keys, without the password. No file or no key leaves a setting absent; a
// file that is not a regular file of at most MaxSettingsFileBytes, or that does not
// parse, is passed over whole, saying why in fileProblem.
ConnectionSettings readConnectionFile(const std::string& settingsFile);
inline constexpr long MaxSettingsFileBytes = 1 << 20;

// The file's keys and the keyring's password. A password that is not there (no session
// bus, no keyring service, a locked keyring or no such item) is absent; the keyring is
// given a short, bounded wait.
ConnectionSettings readConnectionSettings();

// The same with the keys from the given INI file.
ConnectionSettings readConnectionSettings(const std::string& settingsFile);

} // namespace platform
