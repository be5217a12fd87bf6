#pragma once
// The guards and one-line probes every git command shares: the repository check that opens
// each command, the branch-name checks, and small questions about refs. All throw `GitError`
// with the runner's text when git cannot start.

#include <string>

namespace korvane {

// Whether `dir` holds an entry `.git`, folder or file (a linked worktree or a submodule),
// following links. Starts no git; false when the entry cannot be read.
bool has_git(const std::string& dir);

// Succeeds when `root` is an existing folder with git. Throws "pasta `<root>` não existe" when
// it is no folder, and the bare code "sem-git" when it has no `.git`. Callers pass the root
// already trimmed.
void require_git_repo(const std::string& root);

// The user's branch name trimmed of Unicode white space, or throws the first check that fails:
// empty, a leading '-', inner white space, "..", or one of * : ? [ \ ^ ~ . Fewer rules than
// git's own; commands that create refs also ask `check_ref_format_branch`.
std::string validate_branch_name(const std::string& name);

// Whether git accepts `name` as a branch name and prints it back unchanged.
bool check_ref_format_branch(const std::string& dir, const std::string& name);

// Whether the local branch refs/heads/<branch> exists. Remote branches never count.
bool branch_exists(const std::string& dir, const std::string& branch);

// Whether HEAD points at a commit (false in a repository without commits).
bool has_commit(const std::string& dir);

// The abbreviated hash of HEAD. Throws the exit failure when there is none.
std::string head_short(const std::string& dir);

// Whether a merge is under way (MERGE_HEAD verifies).
bool merge_head_exists(const std::string& dir);

}  // namespace korvane
