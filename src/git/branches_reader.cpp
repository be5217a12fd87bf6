/*
 * Builds the branch picture from several git calls and two parsers that work on text alone.
 * read_branches drives it: the current branch comes first because parse_refs needs it to remember
 * the upstream, then remotes and merge state, then divergence, and last the values derived from
 * these. What cannot be told, such as divergence from a vanished upstream, is left none, while a
 * failed listing of refs or settings throws.
 */
#include "git/branches_reader.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "git/git_runner.h"
#include "git/git_text.h"
#include "git/repo_guards.h"
#include "platform/regular_file.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

template <class T>
nlohmann::ordered_json or_null(const std::optional<T>& value) {
  // A default-built JSON value is null, so an absent value keeps its key in the answer.
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json();
}

void sort_unique(std::vector<std::string>& list) {
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

bool is_full_ref(std::string_view ref) { return ref.size() > 4 && ref.starts_with("refs/"); }

// Each piece of a bracketed track text: "ahead N" or "behind N".
bool read_track_counts(std::string_view inside, std::uint32_t& ahead, std::uint32_t& behind) {
  // For "ahead 1, behind 3" the pieces give 1 and 3; a side that is not named keeps the caller's
  // 0. Any other word, such as "gone", answers false, perhaps after one count was written, so the
  // caller must drop both.
  for (auto piece : split_at(inside, ',')) {
    const std::string word = trim_text(piece);
    Count count;
    if (word.starts_with("ahead ")) count = parse_count(std::string_view(word).substr(6));
    else if (word.starts_with("behind ")) count = parse_count(std::string_view(word).substr(7));
    if (!count) return false;
    (word.starts_with("ahead ") ? ahead : behind) = *count;
  }
  return true;
}

void read_remote_ref(RefsReading& out, std::string_view refname, std::string_view symref) {
  const std::string_view rest = refname.substr(std::string_view("refs/remotes/").size());
  // Symbolic refs and names ending in /HEAD are pointers and stay out of the branch list. Only
  // origin's sets the default: a symref "refs/remotes/origin/main" gives "origin/main" after the
  // 13-character prefix.
  if (!symref.empty() || (rest.size() > 4 && rest.ends_with("/HEAD"))) {
    if (rest == "origin/HEAD") {
      if (symref.size() > 12 && symref.starts_with("refs/remotes/")) out.remote_default = std::string(symref.substr(13));
      else out.remote_default.reset();
    }
    return;
  }
  if (rest.empty() || rest == "HEAD") return;
  out.remote_branches.emplace_back(rest);
}

std::string path_in_root(const std::string& root, const std::string& path) {
  const fs::path p(path);
  // A relative path is resolved against the repository, not against the working directory of this
  // process.
  return p.is_absolute() ? path : (fs::path(root) / p).string();
}

// The divergence of HEAD against the remembered upstream; fills upstream, ahead, behind and
// upstream_ref, or leaves them none.
void read_divergence(const std::string& root, const RefsReading& refs, BranchesInfo& info) {
  if (!refs.current_upstream) return;
  const auto& [full, short_name] = *refs.current_upstream;
  // Three dots with --left-right count both sides: an output of "2 5" means 2 commits only on HEAD
  // (ahead) and 5 only on the upstream (behind).
  const GitOutput output = run_git(root, {"rev-list", "--left-right", "--count", "HEAD..." + full});
  if (!output.ok()) return;
  std::istringstream words(decode(output.out));
  std::string left, right;
  if (!(words >> left >> right)) return;
  const Count ahead = parse_count(left), behind = parse_count(right);
  // Nothing is stored until both numbers are read, so the four fields are set together or not at
  // all.
  if (!ahead || !behind) return;
  info.upstream = short_name;
  info.ahead = ahead;
  info.behind = behind;
  info.upstream_ref = full;
}

}  // namespace

nlohmann::ordered_json BranchesInfo::to_json() const {
  // Starting from an explicit array makes an empty list come out as [] and not as null.
  auto details = nlohmann::ordered_json::array();
  for (const auto& d : branch_details)
    details.push_back({{"name", d.name},
                       {"upstream", or_null(d.upstream)},
                       {"ahead", or_null(d.ahead)},
                       {"behind", or_null(d.behind)},
                       {"lastCommitDate", d.last_commit_date}});
  nlohmann::ordered_json out;
  out["current"] = or_null(current);
  out["branches"] = branches;
  out["detached"] = detached;
  out["upstream"] = or_null(upstream);
  out["ahead"] = or_null(ahead);
  out["behind"] = or_null(behind);
  out["remotes"] = remotes;
  out["publishRemote"] = or_null(publish_remote);
  out["branchDetails"] = std::move(details);
  out["remoteBranches"] = remote_branches;
  out["remoteDefault"] = or_null(remote_default);
  out["rebaseBase"] = or_null(rebase_base);
  out["publishedSinceBase"] = or_null(published_since_base);
  out["mergeInProgress"] = state.merge_in_progress;
  out["mergeMessage"] = or_null(state.merge_message);
  out["rebaseInProgress"] = state.rebase_in_progress;
  return out;
}

void apply_track(BranchDetail& detail, std::string_view upstream, std::string_view upstream_short, std::string_view track) {
  // Clearing first means that each early return below leaves the three fields none, whatever the
  // detail held before.
  detail.upstream.reset();
  detail.ahead.reset();
  detail.behind.reset();
  if (upstream_short.empty() || !is_full_ref(upstream)) return;
  std::uint32_t ahead = 0, behind = 0;
  // An upstream with an empty track text is level with the branch, so both counts stay 0. "[gone]"
  // fails in read_track_counts and leaves even the upstream unset.
  if (!track.empty()) {
    if (track.size() < 2 || track.front() != '[' || track.back() != ']') return;
    if (!read_track_counts(track.substr(1, track.size() - 2), ahead, behind)) return;
  }
  detail.upstream = std::string(upstream_short);
  detail.ahead = ahead;
  detail.behind = behind;
}

RefsReading parse_refs(std::string_view output, const std::optional<std::string>& current) {
  RefsReading out;
  // One line per ref, its fields parted by NUL in the order of the format in read_branches; the
  // two must change together.
  for (auto line : split_lines(output)) {
    std::vector<std::string> fields;
    for (auto field : split_at(line, '\0')) fields.push_back(trim_text(field));
    // Missing trailing fields become empty strings, so the six references below are valid.
    fields.resize(std::max<std::size_t>(fields.size(), 6));
    const auto& [refname, upstream, upstream_short, track, date, symref] =
        std::tie(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
    if (refname.starts_with("refs/heads/") && refname.size() > 11) {
      const std::string name = refname.substr(11);
      out.branches.push_back(name);
      // The track text plays no part here; read_divergence later drops an upstream that git cannot
      // compare. A detached HEAD has no current name and matches no branch.
      if (current == name && is_full_ref(upstream) && !upstream_short.empty())
        out.current_upstream = {upstream, upstream_short};
      BranchDetail detail{.name = name, .last_commit_date = date};
      apply_track(detail, upstream, upstream_short, track);
      out.details.push_back(std::move(detail));
    } else if (refname.starts_with("refs/remotes/")) {
      read_remote_ref(out, refname, symref);
    }
  }
  sort_unique(out.branches);
  // Sorted by name like the branches, and stable, so that of two details with the same name the
  // first one read survives.
  std::stable_sort(out.details.begin(), out.details.end(), [](auto& a, auto& b) { return a.name < b.name; });
  out.details.erase(std::unique(out.details.begin(), out.details.end(), [](auto& a, auto& b) { return a.name == b.name; }),
                    out.details.end());
  sort_unique(out.remote_branches);
  // A default whose branch is not listed is dropped, as origin's HEAD can outlive its target. The
  // binary search relies on the sort just above.
  if (out.remote_default && !std::binary_search(out.remote_branches.begin(), out.remote_branches.end(), *out.remote_default))
    out.remote_default.reset();
  return out;
}

RemoteSettings parse_remote_settings(std::string_view output) {
  RemoteSettings out;
  for (auto record : split_at(output, '\0')) {
    if (record.empty()) continue;
    // With -z a record is the key, a newline and the value; a key set without a value has no
    // newline and reads as an empty value.
    const auto newline = record.find('\n');
    const std::string_view key = record.substr(0, newline);
    const std::string_view value = newline == std::string_view::npos ? std::string_view() : record.substr(newline + 1);
    if (!key.starts_with("remote.")) continue;
    const std::string_view rest = key.substr(7);
    // The last dot parts name and setting, since a remote's name may hold dots: "my.fork.url"
    // gives "my.fork". A remote appears once per setting, and sort_unique merges the repeats.
    const auto dot = rest.rfind('.');
    if (dot != std::string_view::npos) {
      if (dot > 0) out.remotes.push_back(decode(rest.substr(0, dot)));
    } else {
      std::string lower(rest);
      std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
      // A later record replaces an earlier one, so the last configured value wins.
      if (lower == "pushdefault") out.push_default = decode(value);
    }
  }
  sort_unique(out.remotes);
  return out;
}

BranchesInfo read_branches(const std::string& root) {
  require_git_repo(root);
  BranchesInfo info;
  const GitOutput head = run_git(root, {"symbolic-ref", "--short", "-q", "HEAD"});
  // symbolic-ref fails on a detached HEAD, and the defaults (no current, detached) then stand. In
  // a repository without commits it succeeds, so `current` may name a branch missing from
  // `branches`.
  if (head.ok() && !decode_trimmed(head.out).empty()) {
    info.current = decode_trimmed(head.out);
    info.detached = false;
  }

  const GitOutput refs_output = run_git_checked(
      root, {"for-each-ref",
             "--format=%(refname)%00%(upstream)%00%(upstream:short)%00%(upstream:track)%00%(committerdate:iso-strict)%00%(symref)",
             "refs/heads/", "refs/remotes/"});
  RefsReading refs = parse_refs(decode(refs_output.out), info.current);
  info.branches = std::move(refs.branches);
  info.branch_details = std::move(refs.details);
  info.remote_branches = std::move(refs.remote_branches);
  info.remote_default = refs.remote_default;

  const GitArgs config_args = {"config", "-z", "--get-regexp", "^remote\\."};
  const GitOutput config = run_git(root, config_args);
  // git config exits with 1 when no key matches: a repository without remotes, not a failure.
  const bool no_setting = config.status == 1 && config.signal == 0;
  if (!config.ok() && !no_setting)
    throw GitError(exit_failure_text(git_label({"config", "--get-regexp", "^remote\\."}), config));
  if (config.ok()) {
    RemoteSettings settings = parse_remote_settings(config.out);
    info.remotes = std::move(settings.remotes);
    info.push_default = std::move(settings.push_default);
  }
  info.publish_remote = pick_publish_remote(info.remotes, info.push_default);
  info.state = read_merge_rebase_state(root);

  read_divergence(root, refs, info);
  // Must follow read_divergence, which sets the upstream used here when origin's default is
  // unknown.
  info.rebase_base = info.remote_default ? info.remote_default : info.upstream;
  if (info.upstream_ref && info.rebase_base)
    info.published_since_base = published_since_base(root, *info.upstream_ref, "refs/remotes/" + *info.rebase_base);
  return info;
}

std::optional<std::string> pick_publish_remote(const std::vector<std::string>& remotes,
                                               const std::optional<std::string>& push_default) {
  // A single remote wins even over a push_default that names another one.
  if (remotes.size() == 1) return remotes.front();
  auto has = [&](const std::string& name) { return std::find(remotes.begin(), remotes.end(), name) != remotes.end(); };
  // A setting that names no configured remote is passed over.
  if (push_default && has(*push_default)) return push_default;
  if (has("origin")) return std::string("origin");
  return std::nullopt;
}

MergeRebaseState read_merge_rebase_state(const std::string& root) {
  // One call prints the four paths in argument order, and the indexes 0 to 3 below depend on it.
  // Asking git also finds the right place in a linked worktree, where .git is not a folder.
  const GitOutput output = run_git_checked(root, {"rev-parse", "--git-path", "MERGE_HEAD", "--git-path", "MERGE_MSG",
                                                  "--git-path", "rebase-merge", "--git-path", "rebase-apply"});
  const std::string text = decode(output.out);
  const auto lines = split_lines(text);
  if (lines.size() != 4)
    throw GitError("`git rev-parse --git-path` devolveu " + std::to_string(lines.size()) + " caminhos: " + text);
  std::vector<std::string> paths;
  for (auto line : lines) paths.push_back(path_in_root(root, trim_text(line)));

  MergeRebaseState state;
  std::error_code error;
  // The error_code overloads answer false for a missing path instead of throwing.
  state.merge_in_progress = fs::is_regular_file(paths[0], error);
  if (state.merge_in_progress) {
    // The message is read only during a merge, because git also writes MERGE_MSG for other
    // operations.
    if (const auto message = read_regular_file(paths[1])) state.merge_message = decode(message.bytes);
  }
  state.rebase_in_progress = fs::is_directory(paths[2], error) || fs::is_directory(paths[3], error);
  return state;
}

Count published_since_base(const std::string& root, const std::string& upstream_ref, const std::string& base_ref) {
  // If the upstream holds A and B above the base and HEAD was rewritten after A, the merge base is
  // A and the count is 1: B is no longer part of HEAD.
  const GitOutput merge_base = run_git(root, {"merge-base", "HEAD", upstream_ref});
  const std::string base = decode_trimmed(merge_base.out);
  // Histories without a common commit end here; none means unknown, which differs from a count of
  // 0.
  if (!merge_base.ok() || base.empty()) return std::nullopt;
  const GitOutput count = run_git(root, {"rev-list", "--count", base, "--not", base_ref});
  if (!count.ok()) return std::nullopt;
  return parse_count(decode_trimmed(count.out));
}

std::optional<std::string> default_branch_name(const BranchesInfo& info) {
  auto has = [&](const std::string& name) {
    return std::find(info.branches.begin(), info.branches.end(), name) != info.branches.end();
  };
  if (info.remote_default) {
    std::string name = *info.remote_default;
    if (name.starts_with("origin/")) name.erase(0, 7);
    // Once origin's default is known, main and master are not tried: "origin/dev" without a local
    // "dev" gives none.
    return has(name) ? std::optional(name) : std::nullopt;
  }
  if (has("main")) return std::string("main");
  if (has("master")) return std::string("master");
  return std::nullopt;
}

}  // namespace korvane
