#pragma once
// Whether the user's D-Bus session bus can be reached without starting one: GLib would
// otherwise try to launch a bus of its own when none is known.

namespace korvane {

// True when DBUS_SESSION_BUS_ADDRESS holds an address or $XDG_RUNTIME_DIR/bus is a socket.
bool session_bus_known();

}  // namespace korvane
