#pragma once
// The self-check launch: the updater starts a new version's program this way before installing
// it, to learn that it loads and runs on this machine.

#include <optional>
#include <string>

namespace korvane {

// The variable that asks for the self-check: any non-empty value.
inline constexpr const char* kSelfCheckVariable = "KORVANE_SELF_CHECK";

// The line a self-check of `version` writes, without its line feed: "korvane <version>".
std::string self_check_line(const std::string& version);

// When KORVANE_SELF_CHECK holds non-empty text, writes "korvane <version>" and a line feed to
// standard output and answers the exit code (0, or 1 when the line cannot be written); otherwise
// answers none. Touches nothing else: no log, no data folder, no window system.
std::optional<int> run_self_check_when_asked();

}  // namespace korvane
