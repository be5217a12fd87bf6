#pragma once
// Keeping the inspectors closed. WebKitGTK opens an inspector server on the address that
// WEBKIT_INSPECTOR_SERVER or WEBKIT_INSPECTOR_HTTP_SERVER names (WebKitWebDriver sets the first;
// a developer may export either for another program). Any local user who reaches that port can
// run script in the window's page and, through the page's bridge, commands as the user (a
// terminal is one call away). GTK opens its interactive inspector on the program's windows when
// GTK_DEBUG asks for it, on the display GTK_INSPECTOR_DISPLAY names (any display, another
// user's screen included); it changes any property of any widget, the web view's settings and
// with them WebKit's own inspector included. The desktop program opens neither whatever its
// environment says; only the test program that accepts automation keeps WebKit's variables.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The variables that make WebKitGTK open a remote inspector server.
inline constexpr std::array<std::string_view, 2> kRemoteInspectorVariables = {"WEBKIT_INSPECTOR_SERVER",
                                                                              "WEBKIT_INSPECTOR_HTTP_SERVER"};

// The variables that open GTK's interactive inspector or say where it shows.
inline constexpr std::array<std::string_view, 2> kGtkInspectorVariables = {"GTK_DEBUG", "GTK_INSPECTOR_DISPLAY"};

// Each removes its inspector's variables from this process's environment, so that neither this
// process's GTK and WebKit nor any process started from here (WebKit's own processes, the core,
// terminals) sees one, and answers the log line naming those that were set, never their values;
// nothing when none was. They change the process environment: call them first thing in `main`,
// before any thread exists and before GTK or WebKit starts.
std::optional<std::string> close_remote_inspector();
std::optional<std::string> close_gtk_inspector();

}  // namespace korvane
