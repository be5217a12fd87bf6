#pragma once
// The branch picture of a repository: current branch, local and remote branches with their
// upstreams and divergence, remotes and the remote to publish to, the remote's default branch,
// and whether a merge or rebase is under way. Read from git on every call.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvane {

using Count = std::optional<std::uint32_t>;

struct BranchDetail {
  std::string name;
  std::optional<std::string> upstream;  // short name; ahead and behind are set exactly with it
  Count ahead;
  Count behind;
  std::string last_commit_date;  // committer date, strict ISO 8601; empty when git gave none
};

struct MergeRebaseState {
  std::optional<std::string> merge_message;
  bool merge_in_progress = false;
  bool rebase_in_progress = false;
};

struct BranchesInfo {
  std::optional<std::string> current;
  std::vector<std::string> branches;
  bool detached = true;
  std::optional<std::string> upstream;
  Count ahead;
  Count behind;
  std::vector<std::string> remotes;
  std::optional<std::string> publish_remote;
  std::vector<BranchDetail> branch_details;
  std::vector<std::string> remote_branches;
  std::optional<std::string> remote_default;
  std::optional<std::string> rebase_base;
  Count published_since_base;
  MergeRebaseState state;
  // Never sent to the interface: the setting remote.pushDefault, and the full ref of the
  // current branch's upstream (set exactly when `upstream` is).
  std::optional<std::string> push_default;
  std::optional<std::string> upstream_ref;

  nlohmann::ordered_json to_json() const;
};

// What `for-each-ref` over refs/heads/ and refs/remotes/ tells, before the other reads.
struct RefsReading {
  std::vector<std::string> branches;
  std::vector<BranchDetail> details;
  std::vector<std::string> remote_branches;
  std::optional<std::string> remote_default;
  // The current branch's upstream: full ref and short name.
  std::optional<std::pair<std::string, std::string>> current_upstream;
};
RefsReading parse_refs(std::string_view output, const std::optional<std::string>& current);

// The upstream, ahead and behind of a branch from its tracking data (upstream full and short
// name, and git's track text such as "[ahead 1, behind 3]"); all none when they cannot be told.
void apply_track(BranchDetail& detail, std::string_view upstream, std::string_view upstream_short, std::string_view track);

struct RemoteSettings {
  std::vector<std::string> remotes;
  std::optional<std::string> push_default;
};
// Reads `git config -z --get-regexp ^remote\.` output.
RemoteSettings parse_remote_settings(std::string_view output);

// Guards `root` and reads its whole branch picture.
BranchesInfo read_branches(const std::string& root);

// The remote that publishing pushes to: the only remote, else a configured remote.pushDefault,
// else origin, else none.
std::optional<std::string> pick_publish_remote(const std::vector<std::string>& remotes,
                                               const std::optional<std::string>& push_default);

MergeRebaseState read_merge_rebase_state(const std::string& root);

// Commits already on `upstream_ref` since HEAD's merge base that are not on `base_ref`.
Count published_since_base(const std::string& root, const std::string& upstream_ref, const std::string& base_ref);

// The project's default local branch: the one named like origin's default, or main, or master.
std::optional<std::string> default_branch_name(const BranchesInfo& info);

}  // namespace korvane
