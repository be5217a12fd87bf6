#pragma once
// Keeping WebKitGTK's remote inspector closed. WebKitGTK opens an inspector server on the address
// that WEBKIT_INSPECTOR_SERVER or WEBKIT_INSPECTOR_HTTP_SERVER names (WebKitWebDriver sets the
// first; a developer may export either for another program). Any local user who reaches that
// port can run script in the window's page and, through the page's bridge, commands as the user
// (a terminal is one call away). The desktop program opens no such port whatever its environment
// says; only the test program that accepts automation keeps these variables.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The variables that make WebKitGTK open a remote inspector server.
inline constexpr std::array<std::string_view, 2> kRemoteInspectorVariables = {"WEBKIT_INSPECTOR_SERVER",
                                                                              "WEBKIT_INSPECTOR_HTTP_SERVER"};

// Removes every remote inspector variable from this process's environment, so that neither its
// WebKit nor any process started from here (WebKit's own processes, the core, terminals) sees
// one, and answers the log line naming those that were set, never their values; nothing when
// none was. Changes the process environment: call it first thing in `main`, before any thread
// exists and before GTK or WebKit starts.
std::optional<std::string> close_remote_inspector();

}  // namespace korvane
