#pragma once
// The desktop application: the assembly on the desktop host, run on the main thread.

#include <filesystem>
#include <optional>

namespace korvane {

// Opens the display, builds the desktop host over the embedded interface, assembles the
// application with the window `main` and runs the window system's loop; answers the exit code.
// Without a display or a window it ends through the fatal report ("falha ao iniciar: ...", 1).
int run_gui(const std::optional<std::filesystem::path>& folder);

// What a test program may change in the desktop application.
struct GuiTestOptions {
  bool allow_automation = false;  // a WebDriver session may drive window `main`
};

// run_gui with the test program's options. The installed program never calls it.
int run_gui_for_tests(const std::optional<std::filesystem::path>& folder, const GuiTestOptions& options);

}  // namespace korvane
