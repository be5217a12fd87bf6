#pragma once
// The per-user folders of the freedesktop base-directory rules.

#include <filesystem>
#include <optional>

namespace korvane {

// The per-user data folder: $XDG_DATA_HOME when it is an absolute path, else $HOME joined
// with `.local/share`; none when neither gives one. Creates nothing.
std::optional<std::filesystem::path> user_data_home();

// The per-user runtime folder: $XDG_RUNTIME_DIR when it is an absolute path, else
// `korvane-<uid>` in the system's temporary folder. Creates nothing.
std::filesystem::path user_runtime_dir();

}  // namespace korvane
