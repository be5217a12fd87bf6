#pragma once
// The process-wide state `watchers`: the file and project watch registries shared by all
// windows (one notifier and one thread per watched path, whatever the number of windows),
// the user's global excludes file, the event sink, and the in-flight tree walks.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "files/file_watch.h"
#include "files/fs_events.h"
#include "files/ignore_matcher.h"
#include "files/project_watch.h"
#include "files/tree_walks.h"
#include "files/watch_signals.h"

namespace korvane {

class AppHandle;

class Watchers {
 public:
  Watchers(std::optional<std::string> global_excludes, FsEventSink emit);
  // Stops every watch and waits briefly for the watch threads to end.
  ~Watchers();
  Watchers(const Watchers&) = delete;
  Watchers& operator=(const Watchers&) = delete;

  const std::optional<std::string>& global_excludes() const { return global_excludes_; }
  TreeWalkGroups& tree_walks() { return tree_walks_; }

  // Subscribes the window `label` to changes of the file `path`; an error text on failure.
  std::optional<std::string> watch_file(const std::string& label, const std::string& path);
  // Ends the window's subscription; the watch ends with its last window. Never fails.
  void unwatch_file(const std::string& label, const std::string& path);
  // Subscribes the window `label` to tree changes of the folder `root`.
  std::optional<std::string> watch_project(const std::string& label, const std::string& root);
  void unwatch_project(const std::string& label, const std::string& root);

  // Removes the window from every watch and ends the watches left without a window.
  void forget_window(const std::string& label);

  // After the program itself wrote `path`: the watch of that file takes its current stamp, so
  // the write is not reported as an outside change.
  void refresh_file_stamp(const std::string& path);

  // The current matcher of the project watch registered under the canonical `root`, or null.
  std::shared_ptr<const IgnoreMatcher> current_matcher(const std::string& canonical_root) const;

 private:
  const std::optional<std::string> global_excludes_;
  const FsEventSink emit_;
  const std::shared_ptr<WatchThreads> threads_ = std::make_shared<WatchThreads>();
  mutable std::mutex file_mutex_;
  std::map<std::string, std::unique_ptr<FileWatch>> file_watches_;
  mutable std::mutex project_mutex_;
  std::map<std::string, std::unique_ptr<ProjectWatch>> project_watches_;
  TreeWalkGroups tree_walks_;
};

// The state as set-up registers it: the global excludes file looked up now, events delivered
// through window routing of `app`.
std::shared_ptr<Watchers> make_watchers(AppHandle& app);

// The window-destroyed clean-up: the window `label` loses its file and project watches.
// Nothing happens when the state is not registered.
void forget_window_watches(AppHandle& app, const std::string& label);

}  // namespace korvane
