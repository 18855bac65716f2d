// The password from the desktop keyring, over the Secret Service on the session bus.
#pragma once

#include <atomic>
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
    // Secret Service, a locked keyring (its unlock prompt dismissed, or one that could
    // not open), no such item, no answer in time, the look-up stopped.
    std::string problem;
};

// The secret of the first item with the attributes service "navlook" and user `user`.
// No bus is ever launched, and apart from an unlock prompt the whole look-up is bounded
// by a short wait. libsecret is loaded on the first call, and stays. Safe to run on a
// thread of its own; setting `stop` (looked at every 50 ms) ends the look-up within a
// bounded wait, and withdraws an unlock prompt still open.
KeyringAnswer lookUpKeyringPassword(const std::string& user, KeyringUnlock unlock,
                                    const std::atomic<bool>* stop = nullptr);

// The same without unlocking, and without the reason.
inline std::optional<std::string> readKeyringPassword(const std::string& user) {
    return lookUpKeyringPassword(user, KeyringUnlock::never).password;
}

} // namespace platform
