/*
 * Ties window events to the parts that keep data per window, with the window's label as the key
 * throughout.
 */
#include "app/window_events.h"

#include "files/watchers.h"
#include "lifecycle/lifecycle_state.h"
#include "pty/pty_registry.h"
#include "sidecar/core_link.h"
#include "windows/window_focus.h"

namespace korvane {

WindowEventHandlers window_event_handlers(AppHandle& app) {
  WindowEventHandlers handlers;
  handlers.close_requested = [&app](const std::string& label) { return keep_window_open(app, label); };
  handlers.destroyed = [&app](const std::string& label) {
    forget_window(app, label);
    // The terminals and the unsaved-files list are looked up at event time and skipped when
    // absent, since a window may go before set-up has registered them.
    if (auto terminals = app.state<PtyRegistry>()) terminals->kill_window_terminals(label);
    forget_window_watches(app, label);
    if (auto lifecycle = app.state<LifecycleState>()) lifecycle->forget_unsaved_files(label);
  };
  handlers.focused = [&app](const std::string& label) { window_registry_focused(app, label); };
  return handlers;
}

}  // namespace korvane
