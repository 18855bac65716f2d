// The connection settings as the user keeps them: the raw keys of the settings file and
// the keyring's password, which the table of connection settings (config/) turns into
// what a session needs. They are only read, never written.
//
// The keys of the group [connection] come from the INI file connectionSettingsFile();
// the password comes from the desktop keyring through the Secret Service, never from a
// file: the item with the attributes service "navlook" and user <the user name>. A
// file's values are its bytes, UTF-8 or not: the table judges them.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/keyring.h"

namespace platform {

struct ConnectionSettings {
    // The keys of [connection] as written in the file (quotes round a value taken off),
    // the password key left out; the table of connection settings judges them.
    std::map<std::string, std::string, std::less<>> keys;
    std::optional<std::string> password; // kept in the desktop keyring, never in a file
    // The file's groups other than [connection], in the file's order: none of their
    // keys is read.
    std::vector<std::string> otherGroups;
    // Their keys, each with its group, so that a setting written under a look-alike of
    // [connection] is not passed over unseen.
    std::vector<std::pair<std::string, std::string>> otherGroupKeys;
    // Why the file was passed over, when it exists but was not read.
    std::optional<std::string> fileProblem;
    // Why the keyring gave no password; empty when it gave one.
    std::string keyringProblem;

    // The key's text; absent when the file does not set it.
    std::optional<std::string> key(std::string_view name) const;
};

// The user name that the connection boxes show when none is set; the keyring
// password of that user is the one read then.
inline constexpr const char* DefaultUserName = "orv";

// The keyring item's attribute that names this program.
inline constexpr const char* KeyringService = "navlook";

// $XDG_CONFIG_HOME/navlook/navlook.conf, or ~/.config/navlook/navlook.conf.
std::string connectionSettingsFile();

// The file's keys, without the password (a password key is not even read). No file or
// no key leaves a setting absent; a file that is there but cannot be opened or read, that
// is not a regular file of at most MaxSettingsFileBytes, that another user owns or that
// its group or others may write, or that does not parse, is passed over whole, saying why
// in fileProblem.
ConnectionSettings readConnectionFile(const std::string& settingsFile);
inline constexpr long MaxSettingsFileBytes = 1 << 20;

// The file's keys and the keyring's password. A password that is not there (no session
// bus, no keyring service, a locked keyring that stays so, or no such item) is absent;
// the keyring is given a short, bounded wait, and an unlock prompt the time it needs.
ConnectionSettings readConnectionSettings(KeyringUnlock unlock = KeyringUnlock::never);

// The same with the keys from the given INI file.
ConnectionSettings readConnectionSettings(const std::string& settingsFile,
                                          KeyringUnlock unlock = KeyringUnlock::never);

} // namespace platform
