#pragma once
// A folder-change notifier on inotify: watches single folders (never recursively), reads their
// events on its own thread and hands each one to a callback there.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "util/result.h"

namespace korvane {

struct FolderEvent {
  enum class Kind {
    Create,    // an entry appeared
    Remove,    // an entry went away (or a watched folder itself)
    Rename,    // an entry was moved out or in (or a watched folder itself moved)
    Modify,    // content written
    Metadata,  // attributes changed
    Overflow,  // the kernel dropped events: whatever is watched may have changed
  };
  Kind kind;
  std::string path;        // the watched folder joined with the entry's name, or the folder
  bool is_folder = false;  // the entry is a folder (as the kernel reports it)
};

class FolderNotifier {
 public:
  using Callback = std::function<void(const FolderEvent&)>;

  // Starts a notifier whose reader thread (named `thread_name`) calls `callback` for every
  // event. Fails with the system's message.
  static Result<std::unique_ptr<FolderNotifier>> start(Callback callback, const std::string& thread_name);
  // Stops the reader thread; the callback is never called after this returns. Must not be
  // called from the callback.
  ~FolderNotifier();
  FolderNotifier(const FolderNotifier&) = delete;
  FolderNotifier& operator=(const FolderNotifier&) = delete;

  // Watches the folder `path` (not its sub-folders; links are not followed). Watching a folder
  // twice is harmless. Fails with the system's message.
  std::optional<std::string> watch(const std::string& path);
  // Stops watching `path` and every watched folder beneath it.
  void unwatch_tree(const std::string& path);
  bool is_watched(const std::string& path) const;
  // The watched folders, sorted.
  std::vector<std::string> watched() const;

 private:
  FolderNotifier(int inotify_fd, int stop_fd, Callback callback);
  void read_loop();
  void dispatch(const char* buffer, std::size_t length);

  int inotify_fd_;
  int stop_fd_;
  Callback callback_;
  mutable std::mutex mutex_;
  std::map<int, std::string> folders_;      // watch descriptor -> folder
  std::map<std::string, int> descriptors_;  // folder -> watch descriptor
  std::thread reader_;
};

}  // namespace korvane
