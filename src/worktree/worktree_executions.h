#pragma once
// Which worktrees have an execution reserved or running, and which had a cancellation asked.
// Running paths are compared as paths (two spellings of one folder are one entry);
// cancel-requested paths as exact texts.

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace korvane {

class WorktreeExecutions {
 public:
  void register_running_worktree(const std::string& path);
  // A copy of the running set.
  std::vector<std::string> running_worktrees_snapshot() const;
  bool is_running(const std::string& path) const;

  void request_cancel(const std::string& path);
  bool worktree_cancel_requested(const std::string& path) const;
  void clear_cancel_request(const std::string& path);

  // Drops the path from the running set, then from the cancel-requested set.
  void forget_project_executions(const std::string& path);
  // Empties the running set, then the cancel-requested set (the core ended).
  void clear();

 private:
  mutable std::mutex running_mutex_;
  std::vector<std::string> running_;
  mutable std::mutex cancel_mutex_;
  std::set<std::string> cancel_requested_;
};

}  // namespace korvane
