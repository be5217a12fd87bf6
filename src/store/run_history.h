#pragma once
// The history of runs and their phases: one `runs` row per run of the phase builder, inserted
// when it starts and completed when it ends, with its phases replaced as a whole.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/card_id.h"
#include "store/history_records.h"
#include "store/store.h"
#include "util/result.h"

namespace korvane {

// Inserts the run as `running` with origin `gui`, the active owner and the resolved card;
// answers the new row id.
Result<std::int64_t> record_run(Store& store, const RunRecord& record, const WorktreeProjectLookup& worktree_project);

// Completes run `id`: validates first, then in one transaction keeps what the update leaves
// out, replaces the phases when given and sets the run's model. Changes nothing on failure.
Result<> update_run(Store& store, std::int64_t id, const RunUpdate& update);

// The run's model: the update's own when given, else the most frequent non-blank phase model,
// ties to the first met in phase-number order; none when no phase names one.
std::optional<std::string> run_model_from_phases(const std::optional<std::string>& given,
                                                 const std::vector<PhaseInput>& phases);

}  // namespace korvane
