// The client's wall clock: the local date and time of day, as a logging program on this
// machine would write them, with no zone.
#pragma once

#include <chrono>

namespace platform {

// The local date and time now, to the second, counted on the calendar as if it were UTC
// (so that the calendar types of <chrono> do its arithmetic, and no zone is applied twice).
std::chrono::sys_seconds wallClockNow();

} // namespace platform
