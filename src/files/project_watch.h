#pragma once
// One watched project folder: inotify watches on the root, ".git", ".git/info" and every
// visible folder (added as folders appear, dropped as they go or become ignored), the
// project's current IgnoreMatcher (rebuilt when ignore files may have changed), a thread that
// coalesces changes over 500 ms into one tree event, and the windows subscribed to it.

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "files/fs_events.h"
#include "files/ignore_matcher.h"
#include "files/watch_signals.h"
#include "platform/inotify.h"
#include "util/result.h"

namespace korvane {

class ProjectWatchCore;

class ProjectWatch {
 public:
  // Starts watching the canonical folder `root`, its matcher built now. Fails with
  // "watcher de `{}`: {}" or "thread do watcher: {}".
  static Result<std::unique_ptr<ProjectWatch>> start(const std::string& root,
                                                     const std::optional<std::string>& global_excludes,
                                                     FsEventSink emit, std::shared_ptr<WatchThreads> threads);
  // Stops the notifier and ends the thread without a further event.
  ~ProjectWatch();

  // The project's current matcher, shared read-only.
  std::shared_ptr<const IgnoreMatcher> current_matcher() const;

  // Hands one notifier event to the watch, as the notifier's thread does (lost events can
  // only be produced this way in tests).
  void notify(const FolderEvent& event);

  std::set<std::string> windows;

 private:
  ProjectWatch() = default;
  std::shared_ptr<ProjectWatchCore> core_;
  std::unique_ptr<FolderNotifier> notifier_;
};

}  // namespace korvane
