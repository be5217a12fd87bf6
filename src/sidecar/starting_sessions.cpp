/*
 * Tracks each starting session under one mutex: note_start adds it, hold_cancel may attach a
 * cancel line, and finish removes it and hands that line over.
 */
#include "sidecar/starting_sessions.h"

namespace korvane {

void StartingSessions::note_start(const std::string& session_id, std::uint32_t core_generation) {
  std::lock_guard lock(mutex_);
  // Replaces an entry left by an earlier start, along with its cancel line.
  starting_[session_id] = Start{core_generation, std::nullopt};
}

bool StartingSessions::hold_cancel(const std::string& session_id, std::uint32_t core_generation, std::string line) {
  std::lock_guard lock(mutex_);
  auto found = starting_.find(session_id);
  if (found == starting_.end()) return false;
  if (found->second.core_generation != core_generation) {
    starting_.erase(found);
    return false;
  }
  // A second cancel overwrites the first, so finish hands over one line at most.
  found->second.cancel_line = std::move(line);
  return true;
}

std::optional<std::string> StartingSessions::finish(const std::string& session_id) {
  std::lock_guard lock(mutex_);
  auto found = starting_.find(session_id);
  if (found == starting_.end()) return std::nullopt;
  std::optional<std::string> line = std::move(found->second.cancel_line);
  starting_.erase(found);
  return line;
}

}  // namespace korvane
