#pragma once
// Whether git's configuration could give a branch of a repository an upstream, told from the
// configuration files themselves so that a repository without one needs no git run to know it,
// and a fingerprint of those files that changes whenever what they decide may have changed.

#include <optional>
#include <string>

namespace korvane {

struct UpstreamSettings {
  // False only when it is certain that no branch of the repository has an upstream: git finds
  // one only through a `branch.<name>.merge` key, and no configuration file git reads there
  // (system, global, the repository's own and its worktree's) holds the word "merge" or an
  // include, in any case. True whenever that cannot be told for sure: configuration or a
  // repository chosen through the environment, a file that exists but cannot be read, or a
  // repository whose own configuration file is missing.
  bool may_name_upstream = true;
  // Every file that decides which upstream a branch has and which commits a commit reaches (the
  // configuration files above, the shallow boundary, the grafts), each by path, identity on
  // disk (inode, size, change times) and content: any write to one of them changes it. None
  // when the files alone cannot tell: configuration or a repository chosen through the
  // environment, an include, a file that cannot be read, remotes described by files of their own.
  std::optional<std::string> fingerprint;
};

// The settings above for the repository at `root`. Reads only; starts no git.
UpstreamSettings read_upstream_settings(const std::string& root);

}  // namespace korvane
