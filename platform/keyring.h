// The password from the desktop keyring, over the Secret Service on the session bus.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The secret of the first unlocked item with the attributes service "navlook" and
// user `user`. Absent, without a message, when there is no session bus, no libsecret,
// no Secret Service, no such item, or only a locked one: nothing is ever unlocked or
// prompted for, no bus is launched, and the whole look-up is bounded by a short wait.
// libsecret is loaded on the first call, and stays.
std::optional<std::string> readKeyringPassword(const std::string& user);

} // namespace platform
