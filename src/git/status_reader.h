#pragma once
// The working state of a repository: staged, unstaged, untracked and conflicted paths, read
// from git's machine-readable status.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "git/change_kind.h"

namespace korvane {

struct StatusEntry {
  std::string path;  // relative to the repository root, as git writes it
  FileChangeKind kind;
};

struct GitStatus {
  std::vector<StatusEntry> staged;
  std::vector<StatusEntry> unstaged;
  std::vector<std::string> untracked;
  std::vector<std::string> conflicts;

  std::size_t change_count() const { return staged.size() + unstaged.size() + untracked.size(); }
  nlohmann::ordered_json to_json() const;  // keys staged, unstaged, untracked, conflicts
};

// Parses `git status --porcelain=v2 -z` output. Records 1 and 2 give a staged entry for a
// changed index side and an unstaged one for a changed working side; a rename's source path is
// consumed, not reported; u goes to conflicts and, as "modificado", to unstaged; ? is untracked;
// anything else is skipped. Paths keep their blanks and are decoded lossily.
GitStatus parse_status(std::string_view porcelain);

// Guards `root` and reads its status (all untracked files listed one by one). A slow status
// has the index written back later, in the background (see `IndexRefresher`).
GitStatus read_status(const std::string& root);

}  // namespace korvane
