#pragma once
// The dashboard's data: the active owner's runs, sessions and run phases of a period, with
// optional filters, and every main project the owner ever worked in. Rows recorded in a
// worktree folder count under the worktree's main project.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "store/store.h"
#include "util/result.h"

namespace korvane {

// The period (inclusive Unix seconds) and the filters; a blank filter does not restrict.
struct MetricsQuery {
  std::optional<std::string> project;  // a main project path
  std::int64_t from = 0;
  std::int64_t to = 0;
  std::optional<std::string> engine;
  std::optional<std::string> model;
};

void from_json(const nlohmann::json& value, MetricsQuery& query);

// The JSON text of {runs, sessions, phases, projects}, read under one hold of the lock and
// written straight as text (a heavy history gives tens of megabytes). A reversed period fails
// even without an owner; without one the four arrays are empty. Any database failure fails
// the whole answer.
Result<std::string> metrics_dataset(Store& store, const MetricsQuery& query);

// The statements, for tests that compare their rows: runs, sessions and phases take ?1 from,
// ?2 to, ?3 project, ?4 engine, ?5 model (NULL: any) and ?6 the owner; projects takes ?1 the
// owner.
std::string metrics_runs_sql();
std::string metrics_sessions_sql();
std::string metrics_phases_sql();
std::string metrics_projects_sql();

}  // namespace korvane
