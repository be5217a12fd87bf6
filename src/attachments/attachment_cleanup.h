#pragma once
// Removing attachments folders: those of a session once its result arrives, and at start-up
// those older than seven days. Neither reports to the interface; each logs one summary line.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "attachments/attachments_state.h"

namespace korvane {

inline constexpr std::int64_t kAttachmentsMaxAgeSecs = 604800;

// Removes the folders of the ids; an error does not stop the loop. Answers the code of the first
// error ("invalid_id", "io_error"), or none.
std::optional<std::string> remove_attachment_ids(const AttachmentsState& state, const std::vector<std::string>& ids);

// The step of a session's result: takes the session's bound ids and, when there are any,
// removes their folders on a background thread, logging "[anexos] limpeza: erro={code}" on error.
void remove_session_attachments(const std::shared_ptr<AttachmentsState>& state, const std::string& session_id);

struct SweepOutcome {
  int removed = 0;
  std::optional<std::string> error;  // the first error's text
};

// Removes the real folders under the root last modified strictly before `now` minus seven
// days; files, links and newer folders stay. Logs its summary.
SweepOutcome sweep_attachments(const AttachmentsState& state, std::chrono::system_clock::time_point now);

// Runs the sweep once on a background thread (set-up); throws when no thread can be started.
void start_attachments_sweep(std::shared_ptr<AttachmentsState> state);

}  // namespace korvane
