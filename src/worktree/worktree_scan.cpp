/*
 * Compares three views of a project's worktrees: the stored rows, git's own list and the folders
 * on disk. Paths on which they disagree, or whose row claims an execution that is not running,
 * become candidates; a candidate with a row is marked `orfa`, and one without gets a new row. The
 * rows are then read again and turned into records, with commit and file counts asked of git for
 * each. The cause of an orphan is not stored, so it is worked out afresh in every scan.
 * spawn_orphan_scan does the same work on a detached thread and keeps just the effect on the
 * store.
 */
#include "worktree/worktree_scan.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <system_error>
#include <thread>

#include <sys/stat.h>

#include "git/branch_relations.h"
#include "git/git_runner.h"
#include "git/git_text.h"
#include "git/repo_guards.h"
#include "platform/canonical_path.h"
#include "platform/threads.h"
#include "store/clock.h"
#include "store/data_dir.h"
#include "util/path_components.h"
#include "worktree/worktree_executions.h"
#include "worktree/worktree_paths.h"

namespace korvane {
namespace {

struct Candidate {
  std::string path;
  const char* cause;
};

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool contains_path(const std::vector<std::string>& paths, const std::string& path) {
  return std::any_of(paths.begin(), paths.end(), [&](const std::string& p) { return same_path(p, path); });
}

// The folders (not links to folders) directly in `folder`, each canonical.
std::vector<std::string> subfolders(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error), end;
  for (; !error && it != end; it.increment(error)) {
    std::error_code kind_error;
    // symlink_status does not follow links, which is what leaves out a link to a folder. The
    // error_code forms keep a missing or unreadable folder from throwing; the list then holds what
    // was found so far.
    if (it->symlink_status(kind_error).type() == std::filesystem::file_type::directory)
      found.push_back(canonicalize_or_keep(it->path().string()));
  }
  return found;
}

std::int64_t modified_at(const std::string& folder, std::int64_t now) {
  struct stat st {};
  // Falls back to `now` when the folder is gone, as for a `pasta-ausente` candidate, or when its
  // time lies before 1970.
  if (::stat(folder.c_str(), &st) != 0 || st.st_mtime < 0) return now;
  return static_cast<std::int64_t>(st.st_mtime);
}

std::string last_component(const std::string& path) {
  auto parts = path_components(path);
  return parts.empty() ? std::string() : parts.back();
}

const WorktreeRow* row_with_path(const std::vector<WorktreeRow>& rows, const std::string& path) {
  for (const auto& row : rows)
    if (same_path(row.path, path)) return &row;
  return nullptr;
}

}  // namespace

std::vector<GitWorktreeEntry> parse_worktree_list(std::string_view output) {
  std::vector<GitWorktreeEntry> entries;
  std::optional<GitWorktreeEntry> open;
  auto close = [&] {
    if (open) entries.push_back(std::move(*open));
    // A moved-from optional still counts as engaged, so without the reset the same entry would be
    // pushed again.
    open.reset();
  };
  for (std::string_view line : split_lines(output)) {
    if (starts_with(line, "worktree ")) {
      close();
      open = GitWorktreeEntry{std::string(line.substr(9))};
    } else if (line.empty()) {
      close();
    } else if (!open) {
      continue;
    } else if (starts_with(line, "branch ")) {
      std::string_view ref = line.substr(7);
      // `branch refs/heads/feat/x` is stored as `feat/x`; a ref outside refs/heads/ is kept whole.
      if (starts_with(ref, "refs/heads/")) ref.remove_prefix(11);
      open->branch = std::string(ref);
    } else if (line == "locked" || starts_with(line, "locked ")) {
      open->locked = true;
    } else if (line == "prunable" || starts_with(line, "prunable ")) {
      open->prunable = true;
    }
  }
  // Covers output whose last entry has no blank line after it.
  close();
  return entries;
}

std::uint32_t commits_ahead(const std::string& project, const WorktreeRow& row) {
  if (row.branch.empty()) return 0;
  try {
    // The full ref name keeps a tag with the same name from being taken for the branch.
    const std::string head = "refs/heads/" + row.branch;
    std::string base;
    if (!row.base_branch.empty() && branch_exists(project, row.base_branch)) base = "refs/heads/" + row.base_branch;
    else base = row.base_commit;
    if (base.empty()) return branch_exists(project, row.branch) ? unintegrated_count(project, row.branch, std::nullopt) : 0;
    // Counts commits reachable from the branch but not from the base: with A-B on the base and
    // A-C-D on the branch, the answer is 2. --end-of-options makes git read the range as a
    // revision even if it begins with a dash.
    const GitOutput output = run_git_checked(project, {"rev-list", "--count", "--end-of-options", base + ".." + head});
    return parse_count(decode_trimmed(output.out)).value_or(0);
  } catch (const GitError&) {
    return 0;
  }
}

Result<std::uint32_t> read_dirty_file_count(const std::string& folder) {
  if (!is_directory_at(folder)) return 0u;
  GitOutput output;
  try {
    // -z ends fields with NUL and leaves paths unquoted, so odd file names cannot break the split.
    // Untracked folders are listed file by file, not as one entry.
    output = run_git_checked(folder, {"status", "--porcelain=v2", "-z", "--untracked-files=all"});
  } catch (const GitError& e) {
    return Failure{e.what()};
  }
  std::vector<std::string_view> fields;
  for (std::string_view field : split_at(output.out, '\0'))
    if (!field.empty()) fields.push_back(field);
  std::uint32_t count = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const char kind = fields[i].front();
    // The first character is the porcelain v2 entry type. A rename spans two fields, so the fields
    // `1 … a`, `2 … new`, `1old`, `? x` count 3: `1old` is the rename's source and, if not
    // skipped, would pass for a changed file.
    if (kind == '1' || kind == '2' || kind == 'u' || kind == '?') ++count;
    if (kind == '2') ++i;  // the rename's source path
  }
  return count;
}

std::uint32_t dirty_file_count(const std::string& folder) {
  auto count = read_dirty_file_count(folder);
  return count ? *count : 0;
}

Result<nlohmann::ordered_json> scan_worktrees(Store& store, WorktreeExecutions& executions,
                                              const std::filesystem::path& data_dir, const std::string& project_text) {
  const std::string project = canonicalize_or_keep(project_text);
  const std::string hash16 = project_hash16(project);
  const std::string worktrees = canonicalize_or_keep(worktrees_dir(data_dir, project).string());
  const auto now = static_cast<std::int64_t>(now_unix_secs());

  auto rows = worktrees_list_rows(store, project);
  if (!rows) return rows.failure();
  std::vector<GitWorktreeEntry> entries;
  bool git_listed = true;
  if (has_git(project)) {
    try {
      entries = parse_worktree_list(run_git_checked(project, {"worktree", "list", "--porcelain"}).out);
    } catch (const GitError&) {
      // Without git's list nothing can be told missing or unregistered.
      git_listed = false;
    }
  }
  const std::vector<std::string> folders = subfolders(worktrees);
  // Taken after the reads above: a worktree whose creation began meanwhile is already here.
  const std::vector<std::string> running = executions.running_worktrees_snapshot();

  std::vector<Candidate> candidates;
  // A path is taken once and the first cause wins: a missing folder whose row is `ativa` is
  // reported as `pasta-ausente`, not `sem-execucao`. Running worktrees are left out whatever their
  // state.
  auto push = [&](const std::string& path, const char* cause) {
    if (contains_path(running, path)) return;
    for (const auto& c : candidates)
      if (same_path(c.path, path)) return;
    candidates.push_back({path, cause});
  };
  std::vector<std::string> entry_paths;
  for (const auto& entry : entries) entry_paths.push_back(entry.path);
  if (git_listed) {
    // The strict test leaves out the project's own main worktree and worktrees kept outside this
    // folder.
    for (const auto& entry : entries)
      if (is_strictly_inside(worktrees, entry.path) && !contains_path(folders, entry.path)) push(entry.path, "pasta-ausente");
    for (const auto& folder : folders)
      if (is_strictly_inside(worktrees, folder) && !contains_path(entry_paths, folder)) push(folder, "nao-registrada");
  }
  // Needs no list from git, so it runs even when that failed. Rows already `orfa` come in again to
  // get a cause for this scan.
  for (const auto& row : *rows)
    if (row.status == "ativa" || row.status == "orfa") push(row.path, "sem-execucao");

  std::map<std::string, std::string> causes;
  std::vector<WorktreeRow> unsaved;
  for (const auto& candidate : candidates) {
    if (const WorktreeRow* row = row_with_path(*rows, candidate.path)) {
      if (row->status != "orfa")
        if (auto marked = worktree_set_status(store, row->id, "orfa"); !marked) return marked.failure();
      causes[row->id] = candidate.cause;
      continue;
    }
    std::string branch;
    for (const auto& entry : entries)
      if (same_path(entry.path, candidate.path) && entry.branch) branch = *entry.branch;
    // The id is built from the project and folder name, so a later scan of the same folder arrives
    // at the same id. The empty base fields send commits_ahead to its last fallback.
    WorktreeRow row{hash16 + "-" + last_component(candidate.path), project, candidate.path, branch, "", "", "run",
                    std::nullopt, std::nullopt, "orfa", std::nullopt, modified_at(candidate.path, now), std::nullopt};
    causes[row.id] = candidate.cause;
    // A failed insert does not end the scan; the row is kept aside and still shown in this answer.
    if (!worktree_insert(store, row)) unsaved.push_back(std::move(row));
  }

  auto listed = worktrees_list_rows(store, project);
  if (!listed) return listed.failure();
  // The store may hold the id by now, for example from another scan running at the same time, and
  // the row must not be listed twice.
  for (auto& row : unsaved)
    if (std::none_of(listed->begin(), listed->end(), [&](const WorktreeRow& r) { return r.id == row.id; }))
      listed->push_back(std::move(row));
  std::sort(listed->begin(), listed->end(), [](const WorktreeRow& a, const WorktreeRow& b) {
    return a.created_at != b.created_at ? a.created_at > b.created_at : a.id > b.id;
  });

  nlohmann::ordered_json records = nlohmann::ordered_json::array();
  for (const auto& row : *listed) {
    auto found = causes.find(row.id);
    // Git failures count as 0 here, so one broken worktree does not hide the others. A record with
    // an invalid kind, status or outcome does end the whole listing.
    auto record = worktree_record_from_row(row, commits_ahead(project, row), dirty_file_count(row.path),
                                           found == causes.end() ? std::nullopt : std::optional<std::string>(found->second));
    if (!record) return record.failure();
    records.push_back(std::move(*record));
  }
  return records;
}

void spawn_orphan_scan(AppHandle& app, std::shared_ptr<Store> store, const std::string& project) {
  auto executions = app.state<WorktreeExecutions>();
  if (!executions || !store) return;
  auto data = data_dir();
  if (!data) {
    std::fprintf(stderr, "[worktree] detecção de órfãs: %s\n", data.error().c_str());
    return;
  }
  try {
    // The thread outlives this call, so it owns shared pointers and copies and does not capture
    // `app`. If it cannot be started, std::system_error is caught below and the caller goes on
    // without a scan.
    std::thread([store = std::move(store), executions = std::move(executions), data = *data, project] {
      set_thread_name("korvane-worktree-orphans");
      auto scanned = scan_worktrees(*store, *executions, data, project);
      if (!scanned)
        std::fprintf(stderr, "[worktree] detecção de órfãs em `%s`: %s\n", project.c_str(), scanned.error().c_str());
    }).detach();
  } catch (const std::system_error&) {
  }
}

}  // namespace korvane
