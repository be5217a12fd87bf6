/*
 * Turns a watch event into a name and JSON payload and emits it to the target that window routing
 * chooses for its path.
 */
#include "files/fs_events.h"

#include <nlohmann/json.hpp>

#include "lifecycle/window_routing.h"
#include "shell/app_handle.h"

namespace korvane {

std::string fs_event_name(const FsEvent& event) {
  return event.kind == FsEvent::Kind::FileChanged ? "fs://changed" : "fs://tree-changed";
}

std::string fs_event_payload(const FsEvent& event) {
  nlohmann::ordered_json payload;
  if (event.kind == FsEvent::Kind::FileChanged) {
    payload["path"] = event.path;
    // A file without a stamp gets an explicit null, so the `mtime` key is present either way.
    payload["mtime"] = event.stamp ? nlohmann::ordered_json(event.stamp->mtime_ms()) : nlohmann::ordered_json();
  } else {
    payload["root"] = event.path;
  }
  return json_text(payload);
}

void emit_fs_event(AppHandle& app, const FsEvent& event) {
  const WindowRoute route = window_for_project(app, event.path);
  // Leaves before any payload is built when no window shows the path.
  if (route.kind == WindowRoute::Kind::NoWindow) return;
  const EventTarget target = route.kind == WindowRoute::Kind::Window ? EventTarget::window(route.label) : EventTarget::all();
  app.shell().emit(target, fs_event_name(event), fs_event_payload(event));
}

}  // namespace korvane
