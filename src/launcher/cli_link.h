#pragma once
// The `korvane` command for terminals: a symbolic link `~/.local/bin/korvane` to the `korvane`
// beside the running program. Only a link there that leads to that program (by whatever path) is
// ever counted as ours or removed; anything else at that place is left as it is.

#include <filesystem>
#include <string>

#include "util/result.h"

namespace korvane {

// Where a `korvane` command was found; `installed` false with an empty path when none was.
struct CliCommand {
  bool installed = false;
  std::string path;
};

// Our link when it is in place, else the first `korvane` along `search_path`, else none.
CliCommand find_cli_command(const std::string& search_path);

// Creates `~/.local/bin` when missing and our link in it. Refuses, touching nothing, when
// anything but our link is already there. Our link already in place is success.
Result<> install_cli_link();

// Removes our link. Refuses, removing nothing, when anything else is there; nothing there is
// success.
Result<> remove_cli_link();

}  // namespace korvane
