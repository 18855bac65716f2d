// The desktop session's message bus (D-Bus), as the bus libraries find it.
#pragma once

namespace platform {

// Whether the session has a bus where the bus libraries look for it: the address in
// DBUS_SESSION_BUS_ADDRESS, or the socket $XDG_RUNTIME_DIR/bus. An address that
// keepFromLaunchingSessionBus() set counts as none.
bool haveSessionBus();

// Without a session bus, the bus libraries launch one of their own for the process
// (dbus-launch, on an X display), and it outlives the process. This sets
// DBUS_SESSION_BUS_ADDRESS, when the session has no bus, to an address of no transport
// at all, so that every library's attempt to reach the bus fails at once. Called before
// any library looks for the bus.
void keepFromLaunchingSessionBus();

// The address that keepFromLaunchingSessionBus() sets.
inline constexpr const char* NoSessionBusAddress = "disabled:";

} // namespace platform
