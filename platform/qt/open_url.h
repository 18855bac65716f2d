// Asks the desktop to open a web address in the user's default browser.
#pragma once

#include <QString>

namespace platform {

// The outcome is the desktop's business: the caller ignores it.
bool openWebAddress(const QString& address);

} // namespace platform
