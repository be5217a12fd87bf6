/*
 * Holds what matters when a window closes: the sessions and runs in progress, the windows whose
 * close was confirmed, and the unsaved files by window. Sessions and runs have a lock each, while
 * confirmed closes and unsaved files share one. The methods lock only for their own duration and
 * hand out copies, so a caller holds no lock while using a result.
 */
#include "lifecycle/lifecycle_state.h"

namespace korvane {

void ActiveExecutions::put_session(const std::string& key, ActiveExecution execution) {
  std::lock_guard lock(sessions_mutex_);
  sessions_[key] = std::move(execution);
}

void ActiveExecutions::remove_session(const std::string& key) {
  std::lock_guard lock(sessions_mutex_);
  sessions_.erase(key);
}

// A project has one run at a time here: a new one replaces the entry, and a single `remove_run`
// clears it.
void ActiveExecutions::put_run(const std::string& project, ActiveExecution execution) {
  std::lock_guard lock(runs_mutex_);
  runs_[project] = std::move(execution);
}

void ActiveExecutions::remove_run(const std::string& project) {
  std::lock_guard lock(runs_mutex_);
  runs_.erase(project);
}

void ActiveExecutions::clear() {
  {
    std::lock_guard lock(sessions_mutex_);
    sessions_.clear();
  }
  std::lock_guard lock(runs_mutex_);
  runs_.clear();
}

// The two locks are taken one after the other, never together, so they need no fixed order. The
// result may therefore mix two moments, if a run changes after the sessions were copied.
std::vector<ActiveExecution> ActiveExecutions::list() const {
  std::vector<ActiveExecution> all;
  {
    std::lock_guard lock(sessions_mutex_);
    for (const auto& [key, execution] : sessions_) all.push_back(execution);
  }
  std::lock_guard lock(runs_mutex_);
  for (const auto& [key, execution] : runs_) all.push_back(execution);
  return all;
}

// True only for the call that adds the label, which tells a first confirmation from a repeated
// one; `clear_pending_close` makes the label new again.
bool LifecycleState::confirm_close(const std::string& label) {
  std::lock_guard lock(closes_mutex_);
  return confirmed_closes_.insert(label).second;
}

bool LifecycleState::close_confirmed(const std::string& label) const {
  std::lock_guard lock(closes_mutex_);
  return confirmed_closes_.count(label) > 0;
}

void LifecycleState::clear_pending_close(const std::string& label) {
  std::lock_guard lock(closes_mutex_);
  confirmed_closes_.erase(label);
}

void LifecycleState::set_unsaved_files(const std::string& label, bool unsaved, std::vector<std::string> paths) {
  std::lock_guard lock(closes_mutex_);
  // The entry itself is the flag: a window marked unsaved with no paths still counts for
  // `has_unsaved_files`.
  if (unsaved) unsaved_files_[label] = std::move(paths);
  else unsaved_files_.erase(label);
}

bool LifecycleState::has_unsaved_files(const std::string& label) const {
  std::lock_guard lock(closes_mutex_);
  return unsaved_files_.count(label) > 0;
}

std::map<std::string, std::vector<std::string>> LifecycleState::unsaved_files() const {
  std::lock_guard lock(closes_mutex_);
  return unsaved_files_;
}

std::vector<ActiveExecution> list_active_executions(const LifecycleState& state) { return state.executions()->list(); }

nlohmann::ordered_json executions_json(const std::vector<ActiveExecution>& executions) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& execution : executions) {
    nlohmann::ordered_json entry;
    entry["kind"] = execution.kind;
    entry["label"] = execution.label;
    list.push_back(std::move(entry));
  }
  return list;
}

}  // namespace korvane
