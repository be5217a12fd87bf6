#pragma once
// The held run locks follow the core's reports about runs: started, the run's process known,
// refused, finished, or a runner error.

#include <cstdint>
#include <optional>

#include "sidecar/core_message.h"
#include "sidecar/sidecar_state.h"

namespace korvane {

void track_run_lock_event(SidecarState& state, const CoreMessage& message);

// The process id of a run.state message: `run.meta.pid` as decimal text (optional sign) of at
// least 2; a JSON number does not count.
std::optional<std::int64_t> run_state_pid(const CoreMessage& message);

}  // namespace korvane
