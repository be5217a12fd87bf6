/*
 * Watches one file through its parent folder. The notifier callback picks out events that may
 * concern the file and ticks the shared signals; the detached thread wakes after a batch, takes a
 * new stamp and emits an event if it differs from the stored one. refresh_stamp writes to the same
 * slot, which is why the slot has a lock.
 */
#include "files/file_watch.h"

#include <system_error>
#include <thread>

#include "platform/threads.h"

namespace korvane {
namespace {

constexpr std::chrono::milliseconds kFileWindow{100};

// Expects an absolute path: "/a/b" gives "/a", and "/a" gives "/" instead of an empty string.
std::string parent_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Compares the file's stamp with the stored one after each batch and reports a difference.
void file_loop(std::string path, std::shared_ptr<WatchSignals> signals, std::shared_ptr<StampSlot> slot,
               FsEventSink emit, std::shared_ptr<WatchThreads> threads) {
  set_thread_name("korvane-file-watch");
  while (signals->wait_batch(kFileWindow)) {
    auto stamp = file_stamp(path);
    bool changed;
    {
      std::lock_guard lock(slot->mutex);
      // A missing file has no stamp, so deletion and reappearance both count as changes, while
      // staying absent does not. The lock is released before `emit` runs.
      changed = slot->stamp != stamp;
      slot->stamp = stamp;
    }
    if (changed && !signals->stopped()) emit(FsEvent{FsEvent::Kind::FileChanged, path, stamp});
  }
  threads->ended();
}

}  // namespace

Result<std::unique_ptr<FileWatch>> FileWatch::start(const std::string& path, FsEventSink emit,
                                                    std::shared_ptr<WatchThreads> threads) {
  std::unique_ptr<FileWatch> watch(new FileWatch());
  watch->path_ = path;
  watch->stamp_ = std::make_shared<StampSlot>();
  // Taken before the notifier starts, so a write in between still shows as a difference at the
  // next tick.
  watch->stamp_->stamp = file_stamp(path);
  watch->signals_ = std::make_shared<WatchSignals>();

  const std::string folder = parent_of(path);
  // Any event naming the file, the folder itself going away, or lost events may change it;
  // the thread compares stamps, so a tick too many costs nothing.
  watch->on_event_ = [signals = watch->signals_, path, folder](const FolderEvent& event) {
    if (event.kind == FolderEvent::Kind::Overflow || event.path == path ||
        (event.path == folder && (event.kind == FolderEvent::Kind::Remove || event.kind == FolderEvent::Kind::Rename)))
      signals->tick();
  };
  auto notifier = FolderNotifier::start(watch->on_event_, "korvane-file-notify");
  if (!notifier) return Failure{"watcher de `" + path + "`: " + notifier.error()};
  if (auto error = (*notifier)->watch(folder)) return Failure{"watcher de `" + path + "`: " + *error};
  watch->notifier_ = std::move(*notifier);

  // Counted before the thread exists, because the thread itself calls ended(); if creation fails,
  // the handler below balances the count.
  threads->started();
  try {
    // The thread holds its own shared pointers and path, so it can outlive the FileWatch.
    std::thread(file_loop, path, watch->signals_, watch->stamp_, std::move(emit), threads).detach();
  } catch (const std::system_error& error) {
    threads->ended();
    return Failure{"thread do watcher: " + std::string(error.what())};
  }
  return watch;
}

FileWatch::~FileWatch() {
  // The notifier goes first, so its events no longer feed the signals when the thread is told to
  // stop.
  notifier_.reset();
  if (signals_) signals_->stop();
}

void FileWatch::notify(const FolderEvent& event) { on_event_(event); }

void FileWatch::refresh_stamp() {
  auto stamp = file_stamp(path_);
  std::lock_guard lock(stamp_->mutex);
  stamp_->stamp = stamp;
}

}  // namespace korvane
