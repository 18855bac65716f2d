// Text routines the database layer needs from the platform: UTF-8 byte strings, trimmed
// and compared under the user's locale.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Removes every byte of code 32 or below from both ends.
std::string trimText(std::string_view text);

// True when the two texts are equal ignoring letter case under the user's default locale.
bool sameTextIgnoringCase(std::string_view a, std::string_view b);

} // namespace platform
