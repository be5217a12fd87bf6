#pragma once
// The history listing: every run and session of one project, or of all projects, that belong
// to the active owner, newest first.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "store/store.h"
#include "util/result.h"

namespace korvane {

// An object with `runs` (RunRow) and `sessions` (SessionRow), both read under one hold of the
// lock; both empty, without reading, when there is no active owner. Stored JSON that does not
// parse reads as an empty object; any database failure fails the whole answer.
Result<nlohmann::ordered_json> list_history(Store& store, const std::optional<std::string>& project);

}  // namespace korvane
