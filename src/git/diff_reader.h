#pragma once
// What one commit changed, and one file's change as a patch plus its whole text before and
// after: for a commit, or for the working state (staged, unstaged, untracked).

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "git/change_kind.h"

namespace korvane {

struct CommitFile {
  std::string path;                     // the path after the commit (a rename's new path)
  FileChangeKind kind;
  std::optional<std::string> old_path;  // a rename's or copy's previous path
};

struct FileDiff {
  std::string patch, before, after;
  nlohmann::ordered_json to_json() const;
};

enum class DiffMode { Unstaged, Staged, Untracked };

// Reads `git show --name-status -z` output; a missing path ends the list.
std::vector<CommitFile> parse_name_status(std::string_view output);
nlohmann::ordered_json to_json(const std::vector<CommitFile>& files);

// The files a commit changed against its first parent (every file "novo" for a root commit).
std::vector<CommitFile> read_commit_files(const std::string& root, const std::string& hash);

// One file of one commit. Refuses binary content and a file on neither side.
FileDiff read_commit_diff(const std::string& root, const std::string& hash, const std::string& path,
                          const std::optional<std::string>& old_path);

// One file of the working state; a missing side is the empty text. The working-tree file is
// read only when it lies inside the project.
FileDiff read_worktree_diff(const std::string& root, const std::string& path, DiffMode mode);

// The patch that adds the whole of `text` as the new file `path`.
std::string untracked_patch(const std::string& path, const std::string& text);

// The bytes of `path` at `rev` (the index when `rev` is empty), or none.
std::optional<std::string> show_blob(const std::string& root, const std::string& rev, const std::string& path);

}  // namespace korvane
