#include "wall_clock.h"

#include <ctime>

namespace platform {

std::chrono::sys_seconds wallClockNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    using namespace std::chrono;
    const sys_days day =
        year_month_day{year{local.tm_year + 1900}, month{static_cast<unsigned>(local.tm_mon + 1)},
                       std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
    // tm_sec may be 60 for a leap second, which the log cannot hold.
    return day + hours{local.tm_hour} + minutes{local.tm_min} +
           seconds{local.tm_sec > 59 ? 59 : local.tm_sec};
}

} // namespace platform
