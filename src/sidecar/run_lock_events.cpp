/*
 * Applies the core's messages to the map of held locks. A finished run gives its lock up, a
 * started run marks its entry and stores the run id, and a state report adds the process id. A
 * refusal or runner error gives up only a lock whose run has not started. Messages for a project
 * without an entry change nothing.
 */
#include "sidecar/run_lock_events.h"

#include <charconv>

namespace korvane {

std::optional<std::int64_t> run_state_pid(const CoreMessage& message) {
  if (!message.run_meta_pid) return std::nullopt;
  std::string text(*message.run_meta_pid);
  auto first = text.find_first_not_of(" \t\r\n\f\v");
  auto last = text.find_last_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return std::nullopt;
  text = text.substr(first, last - first + 1);
  // One plus sign is removed because from_chars does not accept it: " +42 " gives 42, while
  // "++42", "42x", "-5" and "1" give nothing.
  if (!text.empty() && text.front() == '+') text.erase(0, 1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 2) return std::nullopt;
  return value;
}

void track_run_lock_event(SidecarState& state, const CoreMessage& message) {
  const auto& project = message.project;
  if (!project || !message.type) return;
  const std::string_view type = *message.type;
  // A runner that failed before its run started frees its own project only.
  const bool runner_error = type == "error" && message.context == "runner";
  if (type != "run.finished" && type != "run.started" && type != "run.state" && type != "run.blocked" && !runner_error)
    return;
  // Handled before the mutex is taken below, because release_run_lock_of locks that same mutex,
  // which is not recursive.
  if (type == "run.finished") {
    release_run_lock_of(state.held_locks_mutex, state.held_locks, std::string(*project));
    return;
  }
  std::optional<HeldRunLock> released;  // released after the map's mutex
  std::lock_guard lock(state.held_locks_mutex);
  auto found = state.held_locks.find(std::string(*project));
  if (found == state.held_locks.end()) return;
  HeldRunLock& entry = found->second;
  if (type == "run.started") {
    entry.started = true;
    update_lock_pid(entry, std::string(message.run.value_or("")), std::nullopt);
  } else if (type == "run.state") {
    auto pid = run_state_pid(message);
    // The first usable process id is kept; later state messages do not rewrite the record.
    if (!pid || entry.info.pgid) return;
    std::string run_id = entry.info.run_id.empty() ? std::string(message.run_meta_run.value_or("")) : entry.info.run_id;
    update_lock_pid(entry, run_id, pid);
  } else if ((type == "run.blocked" || runner_error) && !entry.started) {
    // Moved out before the erase, which would otherwise destroy the guard and do its file work
    // under the mutex.
    released.emplace(std::move(entry));
    state.held_locks.erase(found);
  }
}

}  // namespace korvane
