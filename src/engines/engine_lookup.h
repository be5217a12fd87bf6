#pragma once
// Where each assistant's executable is: the path the user chose, or the first executable of
// that name along the search path.

#include <array>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace korvane {

class Store;

// The assistants' executable names, in the order of every report.
inline constexpr std::array<std::string_view, 3> kEngineNames = {"claude", "codex", "agent"};

bool is_engine_name(std::string_view name);

// The preference holding the executable chosen for `name`: "engines.<name>.manual_path".
std::string manual_path_key(std::string_view name);

// One `EngineEntry` {name, path, origin, exists}: the manual path when its preference holds
// text that is not blank (trimmed; `exists` tells whether it is a regular file), else the
// first executable regular file `name` in an absolute folder of `search_path` ("PATH"), else
// "none". Fails with the store's text when the preference cannot be read.
Result<nlohmann::ordered_json> resolve_engine(Store& store, std::string_view name, std::string_view search_path);

// The `EnginesReport` {engines, path, os} of every assistant looked up along `search_path`,
// which is also its `path`. The first failure ends it.
Result<nlohmann::ordered_json> engines_report(Store& store, std::string_view search_path);

// The report along the effective search path; its `path` is the effective search path as it
// is once the lookups are done.
Result<nlohmann::ordered_json> resolve_engines(Store& store);

}  // namespace korvane
