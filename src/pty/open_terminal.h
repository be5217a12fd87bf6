#pragma once
// Starting a terminal: the user's shell on a new pseudo-terminal, registered for its window,
// with its reader thread running.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "pty/open_options.h"

namespace korvane {

class AppHandle;
class PtyRegistry;

// Opens a terminal running the user's shell (interactive, or `-c` with the options' command)
// for window `owner` with `search_path` as its PATH and answers its id, or
// the error text for the user. Nothing stays running and no id is used when it fails before
// registering. Its events go only to `owner`, held until the first write or resize for its
// id or 500 ms.
std::variant<std::uint64_t, std::string> open_terminal(AppHandle& app, PtyRegistry& registry, const std::string& owner,
                                                       const PtyOpenOptions& options, const std::string& search_path);

// Sets `path` to the user's home folder (`HOME`) for a terminal without a project; answers the
// error text when it is unset, blank, relative or not a folder.
std::optional<std::string> terminal_home_dir(std::string& path);

}  // namespace korvane
