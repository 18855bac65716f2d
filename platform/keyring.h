// The password from the desktop keyring, over the Secret Service on the session bus.
#pragma once

#include <optional>
#include <string>

namespace platform {

// Whether a locked keyring is to be unlocked. Asking lets the desktop show its own
// unlock prompt, and waits for the user's answer (at most KeyringUnlockWaitMs); never
// leaves a locked keyring locked, unprompted, as a script needs.
enum class KeyringUnlock { never, ask };

inline constexpr unsigned int KeyringUnlockWaitMs = 120000;

struct KeyringAnswer {
    std::optional<std::string> password;
    // Why there is no password, for the record: no session bus, no libsecret, no
    // Secret Service, a locked keyring, no such item, no answer in time.
    std::string problem;
};

// The secret of the first item with the attributes service "navlook" and user `user`.
// No bus is ever launched, and apart from an unlock prompt the whole look-up is bounded
// by a short wait. libsecret is loaded on the first call, and stays.
KeyringAnswer lookUpKeyringPassword(const std::string& user, KeyringUnlock unlock);

// The same without unlocking, and without the reason.
inline std::optional<std::string> readKeyringPassword(const std::string& user) {
    return lookUpKeyringPassword(user, KeyringUnlock::never).password;
}

} // namespace platform
