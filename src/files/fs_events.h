#pragma once
// The events of the watches: `fs://changed` for a watched file, `fs://tree-changed` for a
// watched project folder, each sent to the window that shows the path's project.

#include <functional>
#include <optional>
#include <string>

#include "files/file_stamp.h"

namespace korvane {

class AppHandle;

struct FsEvent {
  enum class Kind { FileChanged, TreeChanged };
  Kind kind;
  std::string path;                // the watched file, or the watched folder
  std::optional<FileStamp> stamp;  // FileChanged: the new stamp, none when the file is gone
};

// How watch threads hand their events on; called with no lock held.
using FsEventSink = std::function<void(const FsEvent&)>;

// The event's name and JSON payload text: {path, mtime} or {root}.
std::string fs_event_name(const FsEvent& event);
std::string fs_event_payload(const FsEvent& event);

// Delivers `event` through window routing: to the window that shows the path's project; to
// nobody when no window shows it; to every window when routing cannot tell.
void emit_fs_event(AppHandle& app, const FsEvent& event);

}  // namespace korvane
