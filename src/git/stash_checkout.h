#pragma once
// Moving the working tree between branches and parking changes meanwhile: stash everything and
// pop exactly that stash later, switch to a local branch, create a tracking branch from a
// remote one, and create a new branch.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvane {

// Stashes every change, untracked files included, as "korvane: <branch or short hash>";
// answers {stash: full hash, files: count of staged, unstaged and untracked entries}.
nlohmann::ordered_json stash_changes(const std::string& root);

// Pops the stash whose full hash is `stash` (any letter case). A pop that stops and keeps the
// stash (conflicts) throws a text starting "stash-conflict: ".
void pop_stash(const std::string& root, const std::string& stash);

// Switches to the existing local branch `branch` (validated first).
void checkout_branch(const std::string& root, const std::string& branch);

// Creates the local branch tracking `remote_branch` ("<remote>/<name>", the longest
// configured remote that fits) and switches to it; answers {branch: name}.
nlohmann::ordered_json checkout_remote_branch(const std::string& root, const std::string& remote_branch);

// Creates the branch `name` (trimmed) at HEAD and switches to it, local changes travelling
// along. A name that is empty, starts with '-' or that git refuses answers
// {status: "invalid", reason: "format", branch}; an existing branch answers reason "exists".
// Nothing is run for an empty name or one starting with '-'.
nlohmann::ordered_json create_branch(const std::string& root, const std::string& name);

// The newest stash's full hash, or none.
std::optional<std::string> stash_top(const std::string& dir);
// Every stash's full hash, newest first: the position is the n of stash@{n}.
std::vector<std::string> stash_hashes(const std::string& dir);

}  // namespace korvane
