#pragma once
// How a local branch relates to the others: its remote counterpart and the commits that no
// other branch holds. Only local refs are consulted; nothing contacts a remote.

#include <cstdint>
#include <optional>
#include <string>

#include "git/git_runner.h"

namespace korvane {

struct UpstreamBranch {
  std::string remote;  // the remote's name
  std::string name;    // the branch's name on that remote
  std::string ref;     // the remote-tracking ref, refs/remotes/...
};

// The branch's upstream when it is a remote's branch whose tracking ref exists; else the
// branch of the same name on `fallback_remote` when that tracking ref exists; else none.
std::optional<UpstreamBranch> branch_upstream(const std::string& root, const std::string& branch,
                                              const std::optional<std::string>& fallback_remote);

// Commits of `branch` that no other local branch and no remote-tracking branch (other than
// the branch's own counterpart) contains.
std::uint32_t unintegrated_count(const std::string& root, const std::string& branch,
                                 const std::optional<UpstreamBranch>& upstream);

// `git <args>` must print a count; throws "`git …` devolveu contagem inválida: <output>".
std::uint32_t rev_list_count(const std::string& root, const GitArgs& args);

}  // namespace korvane
