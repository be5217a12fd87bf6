#pragma once
// Where the user's global git excludes file is, found the way git finds it.

#include <optional>
#include <string>

namespace korvane {

// The path named by the first `excludesfile` setting in the user's git configuration files
// (GIT_CONFIG_GLOBAL, ~/.gitconfig, $XDG_CONFIG_HOME/git/config, then GIT_CONFIG_SYSTEM or
// /etc/gitconfig), "~" standing for the home folder; else git's default "git/ignore" under the
// configuration folder; nothing without a home folder and without XDG_CONFIG_HOME. The file
// itself need not exist. Unreadable configuration files count as absent.
std::optional<std::string> find_global_excludes_file();

}  // namespace korvane
