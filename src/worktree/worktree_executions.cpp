/*
 * Keeps two independent in-memory collections, each guarded by its own mutex, so checking for a
 * cancellation does not wait on a scan of the running paths. Registering fills the first; asking
 * for, reading and clearing a cancellation touch only the second. Dropping a path or emptying
 * everything takes the two locks one after the other, not nested, so no lock order has to be kept.
 */
#include "worktree/worktree_executions.h"

#include <algorithm>

#include "util/path_components.h"

namespace korvane {

void WorktreeExecutions::register_running_worktree(const std::string& path) {
  std::lock_guard lock(running_mutex_);
  // Registering a path already held, even in another spelling, adds nothing, so registrations are
  // not counted.
  for (const auto& entry : running_)
    if (same_path(entry, path)) return;
  running_.push_back(path);
}

std::vector<std::string> WorktreeExecutions::running_worktrees_snapshot() const {
  std::lock_guard lock(running_mutex_);
  return running_;
}

bool WorktreeExecutions::is_running(const std::string& path) const {
  std::lock_guard lock(running_mutex_);
  return std::any_of(running_.begin(), running_.end(), [&](const std::string& entry) { return same_path(entry, path); });
}

void WorktreeExecutions::request_cancel(const std::string& path) {
  std::lock_guard lock(cancel_mutex_);
  cancel_requested_.insert(path);
}

bool WorktreeExecutions::worktree_cancel_requested(const std::string& path) const {
  std::lock_guard lock(cancel_mutex_);
  return cancel_requested_.count(path) > 0;
}

void WorktreeExecutions::clear_cancel_request(const std::string& path) {
  std::lock_guard lock(cancel_mutex_);
  cancel_requested_.erase(path);
}

void WorktreeExecutions::forget_project_executions(const std::string& path) {
  {
    std::lock_guard lock(running_mutex_);
    std::erase_if(running_, [&](const std::string& entry) { return same_path(entry, path); });
  }
  clear_cancel_request(path);
}

void WorktreeExecutions::clear() {
  {
    std::lock_guard lock(running_mutex_);
    running_.clear();
  }
  std::lock_guard lock(cancel_mutex_);
  cancel_requested_.clear();
}

}  // namespace korvane
