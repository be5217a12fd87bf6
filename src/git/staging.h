#pragma once
// Changing the index and the working tree: stage, unstage, discard, delete untracked files,
// commit and amend. Every path reaches git after `--` and is literal.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvane {

// The path list trimmed, blank entries dropped, order and duplicates kept; throws
// "nenhum arquivo informado" when nothing is left.
std::vector<std::string> collect_pathspecs(const std::vector<std::string>& paths);

void git_add_paths(const std::string& root, const std::vector<std::string>& paths);
void git_unstage_paths(const std::string& root, const std::vector<std::string>& paths);
void git_restore_paths(const std::string& root, const std::vector<std::string>& paths);

// Deletes untracked, not ignored, regular files. Every path is checked before anything is
// deleted; a tracked, ignored or missing path, a folder or a link refuses the whole call.
void git_remove_untracked_paths(const std::string& root, const std::vector<std::string>& paths);

// Commits what is staged with the trimmed message; answers the abbreviated new hash.
std::string git_commit_staged(const std::string& root, const std::string& message);

// Rewrites the last commit with the trimmed message. Unless `allow_published`, a commit already
// on the current branch's upstream is left alone and answered as "published".
nlohmann::ordered_json git_amend_last_commit(const std::string& root, const std::string& message, bool allow_published);

}  // namespace korvane
