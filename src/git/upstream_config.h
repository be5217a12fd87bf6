#pragma once
// Whether git's configuration could give a branch of a repository an upstream, told from the
// configuration files themselves so that a repository without one needs no git run to know it.

#include <string>

namespace korvane {

// False only when it is certain that no branch of the repository at `root` has an upstream:
// git finds one only through a `branch.<name>.merge` key, and no configuration file git reads
// there (system, global, the repository's own and its worktree's) holds the word "merge" or an
// include, in any case. True whenever that cannot be told for sure: configuration or a
// repository chosen through the environment, a file that exists but cannot be read, or a
// repository whose own configuration file is missing. Reads only; starts no git.
bool config_may_name_upstream(const std::string& root);

}  // namespace korvane
