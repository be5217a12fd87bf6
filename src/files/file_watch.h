#pragma once
// One watched file: a notifier on its folder, a thread that coalesces notifications over
// 100 ms and reports a change of the file's stamp, and the windows subscribed to it.

#include <memory>
#include <set>
#include <string>

#include "files/file_stamp.h"
#include "files/fs_events.h"
#include "files/watch_signals.h"
#include "platform/inotify.h"
#include "util/result.h"

namespace korvane {

class FileWatch {
 public:
  // Starts watching the canonical file `path`, its stamp taken now. Fails with
  // "watcher de `{}`: {}" or "thread do watcher: {}".
  static Result<std::unique_ptr<FileWatch>> start(const std::string& path, FsEventSink emit,
                                                  std::shared_ptr<WatchThreads> threads);
  // Stops the notifier and ends the thread without a further event.
  ~FileWatch();

  // Stores the file's current stamp, so a change already made is not reported.
  void refresh_stamp();

  // Hands one notifier event to the watch, as the notifier's thread does (lost events can
  // only be produced this way in tests).
  void notify(const FolderEvent& event);

  std::set<std::string> windows;

 private:
  FileWatch() = default;

  std::string path_;
  std::shared_ptr<StampSlot> stamp_;
  std::shared_ptr<WatchSignals> signals_;
  FolderNotifier::Callback on_event_;
  std::unique_ptr<FolderNotifier> notifier_;
};

}  // namespace korvane
