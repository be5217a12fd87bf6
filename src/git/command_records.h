#pragma once
// The records git commands receive from the page, read from JSON. A value that does not fit
// throws std::invalid_argument with a description that the argument decoder shows.

#include <nlohmann/json.hpp>

#include "git/branch_delete.h"
#include "git/diff_reader.h"
#include "git/hunk_revert.h"

namespace korvane {

void from_json(const nlohmann::json& value, DiffMode& mode);  // "unstaged", "staged" or "untracked"
void from_json(const nlohmann::json& value, Hunk& hunk);      // the five keys of a hunk
void from_json(const nlohmann::json& value, DeleteStep& step);  // "remote", "local" or "all"

}  // namespace korvane
