#include "sidecar/run_lock_events.h"

#include <charconv>

namespace korvane {

namespace {

using nlohmann::json;

std::string text_of(const json& object, const char* key) {
  if (!object.is_object()) return "";
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

std::optional<std::string> project_of(const json& message) {
  if (!message.is_object()) return std::nullopt;
  auto found = message.find("project");
  if (found == message.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

const json* run_meta(const json& message) {
  if (!message.is_object()) return nullptr;
  auto run = message.find("run");
  if (run == message.end() || !run->is_object()) return nullptr;
  auto meta = run->find("meta");
  if (meta == run->end() || !meta->is_object()) return nullptr;
  return &*meta;
}

}  // namespace

std::optional<std::int64_t> run_state_pid(const json& message) {
  const json* meta = run_meta(message);
  if (!meta) return std::nullopt;
  auto pid = meta->find("pid");
  if (pid == meta->end() || !pid->is_string()) return std::nullopt;
  std::string text = pid->get<std::string>();
  auto first = text.find_first_not_of(" \t\r\n\f\v");
  auto last = text.find_last_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return std::nullopt;
  text = text.substr(first, last - first + 1);
  if (!text.empty() && text.front() == '+') text.erase(0, 1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 2) return std::nullopt;
  return value;
}

void track_run_lock_event(SidecarState& state, const std::string& type, const json& message) {
  auto project = project_of(message);
  if (!project) return;
  if (type == "run.finished") {
    release_run_lock_of(state.held_locks_mutex, state.held_locks, *project);
    return;
  }
  // A runner that failed before its run started frees its own project only.
  const bool runner_error = type == "error" && text_of(message, "context") == "runner";
  std::optional<HeldRunLock> released;  // released after the map's mutex
  std::lock_guard lock(state.held_locks_mutex);
  auto found = state.held_locks.find(*project);
  if (found == state.held_locks.end()) return;
  HeldRunLock& entry = found->second;
  if (type == "run.started") {
    entry.started = true;
    update_lock_pid(entry, text_of(message, "run"), std::nullopt);
  } else if (type == "run.state") {
    auto pid = run_state_pid(message);
    if (!pid || entry.info.pgid) return;
    const json* meta = run_meta(message);
    std::string run_id = entry.info.run_id.empty() ? text_of(*meta, "run") : entry.info.run_id;
    update_lock_pid(entry, run_id, pid);
  } else if ((type == "run.blocked" || runner_error) && !entry.started) {
    released.emplace(std::move(entry));
    state.held_locks.erase(found);
  }
}

}  // namespace korvane
