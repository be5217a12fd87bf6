#pragma once
// `gui.pid` in the data directory: the desktop process's id in decimal and a line feed, written
// at set-up and removed at exit only while it still names this process (a newer instance may
// have rewritten it).

#include <filesystem>
#include <optional>
#include <string>

namespace korvane {

inline constexpr const char* kGuiPidFileName = "gui.pid";

// Creates the data directory when missing and writes this process's id into `gui.pid`,
// replacing an earlier content. Answers "não foi possível criar <dir>: <reason>" or "não foi
// possível gravar <file>: <reason>" on failure.
std::optional<std::string> write_gui_pid(const std::filesystem::path& data_dir);

// Deletes `gui.pid` when its text, trimmed, is a decimal number equal to this process's id;
// any other content, a missing file or a failure leaves everything as it is.
void remove_gui_pid_if_ours(const std::filesystem::path& data_dir);

}  // namespace korvane
