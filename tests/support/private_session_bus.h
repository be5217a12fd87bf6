#pragma once
// Tests that need D-Bus services (the credential store, the desktop's notification server) run
// in a child copy of the test executable on a private session bus of their own, started by
// `dbus-run-session` with a configuration that activates no service, in an isolated HOME and
// XDG folders. The inner tests run only when KORVANE_TEST_BUS names their kind, so the bus is
// never the developer's own and GLib never has to start one.

#include <string>
#include <vector>

namespace korvane::testing {

enum class BusServices {
  None,                 // nothing owns any name: the Secret Service is missing
  Keyring,              // an unlocked keyring daemon serves the Secret Service
  LockedKeyring,        // the keyring daemon's login keyring was unlocked, then locked again
  KeyringWithoutLogin,  // the keyring daemon holds no keyring: none was ever unlocked
};

// The kind named by KORVANE_TEST_BUS in this process, empty outside a private bus.
std::string private_bus_kind();

// Runs the tests matching `filter` of this test executable on a fresh private bus with the
// given services, KORVANE_TEST_BUS set to `kind`; answers true when they ran and passed (none
// skipped, so `filter` names only the tests of that kind), else
// records a failure with the child's output. Ends within two minutes.
bool run_on_private_bus(BusServices services, const std::string& kind, const std::string& filter);

}  // namespace korvane::testing
