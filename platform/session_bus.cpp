/*
 * Finds the session bus from the environment, and marks its absence there for later lookups.
 */
#include "session_bus.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

bool haveSessionBus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // A non-empty address decides alone; the socket is tried only without one.
    if (address != nullptr && *address != '\0')
        return std::strcmp(address, NoSessionBusAddress) != 0;
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    if (runtimeDir == nullptr || *runtimeDir == '\0') return false;
    const std::string socketPath = std::string(runtimeDir) + "/bus";
    struct stat info {};
    return stat(socketPath.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

void keepFromLaunchingSessionBus() {
    // The 1 lets setenv replace a variable that is set but empty.
    if (!haveSessionBus()) setenv("DBUS_SESSION_BUS_ADDRESS", NoSessionBusAddress, 1);
}

} // namespace platform
