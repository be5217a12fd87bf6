#pragma once
// The work the core is doing for the user right now (active sessions and runs) and the windows
// whose close the user confirmed while work was active.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvane {

struct ActiveExecution {
  std::string label;    // what the user is shown
  std::string project;  // the project or worktree folder of the core's message; may be empty
  std::optional<std::string> session_id;  // sessions only
  std::string kind;     // "run" or "sessão"
};

// The two maps of active work, shared with background commands that keep a reference.
class ActiveExecutions {
 public:
  void put_session(const std::string& key, ActiveExecution execution);
  void remove_session(const std::string& key);
  void put_run(const std::string& project, ActiveExecution execution);
  void remove_run(const std::string& project);
  void clear();
  // Copies: every session first, then every run, each group in its map's order.
  std::vector<ActiveExecution> list() const;

 private:
  mutable std::mutex sessions_mutex_;
  std::map<std::string, ActiveExecution> sessions_;  // by session key
  mutable std::mutex runs_mutex_;
  std::map<std::string, ActiveExecution> runs_;      // by project text
};

class LifecycleState {
 public:
  LifecycleState() : executions_(std::make_shared<ActiveExecutions>()) {}

  const std::shared_ptr<ActiveExecutions>& executions() const { return executions_; }
  void put_session(const std::string& key, ActiveExecution e) { executions_->put_session(key, std::move(e)); }
  void remove_session(const std::string& key) { executions_->remove_session(key); }
  void put_run(const std::string& project, ActiveExecution e) { executions_->put_run(project, std::move(e)); }
  void remove_run(const std::string& project) { executions_->remove_run(project); }
  void clear_executions() { executions_->clear(); }

  // Confirmed closes: answers whether the label was added (false: it was there already).
  bool confirm_close(const std::string& label);
  bool close_confirmed(const std::string& label) const;
  void clear_pending_close(const std::string& label);

  // Windows whose page holds files with unsaved changes and those files' paths, as each page
  // last said (a page may say yes without naming the files). A window set to false, or
  // forgotten when it is gone, leaves the list.
  void set_unsaved_files(const std::string& label, bool unsaved, std::vector<std::string> paths = {});
  bool has_unsaved_files(const std::string& label) const;
  void forget_unsaved_files(const std::string& label) { set_unsaved_files(label, false); }
  // Every window that holds unsaved files with their paths, by window label.
  std::map<std::string, std::vector<std::string>> unsaved_files() const;

 private:
  std::shared_ptr<ActiveExecutions> executions_;
  mutable std::mutex closes_mutex_;
  std::set<std::string> confirmed_closes_;
  std::map<std::string, std::vector<std::string>> unsaved_files_;  // by window label
};

std::vector<ActiveExecution> list_active_executions(const LifecycleState& state);

// {kind, label} in this order, for each execution.
nlohmann::ordered_json executions_json(const std::vector<ActiveExecution>& executions);

}  // namespace korvane
