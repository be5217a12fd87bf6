#pragma once
// The desktop application: the assembly on the desktop host, run on the main thread.

#include <filesystem>
#include <optional>

namespace korvane {

// Opens the display, builds the desktop host over the embedded interface, assembles the
// application with the window `main` and runs the window system's loop; answers the exit code.
// Without a display or a window it ends through the fatal report ("falha ao iniciar: ...", 1).
int run_gui(const std::optional<std::filesystem::path>& folder);

}  // namespace korvane
