#pragma once
// The window-event handler of the application: close requests go to the core link's close
// handling; a destroyed window leaves the window registry and its project binding and loses its
// terminals, watches and list of unsaved files; a focused window moves to the end of the focus
// order.

#include "shell/app_handle.h"

namespace korvane {

WindowEventHandlers window_event_handlers(AppHandle& app);

}  // namespace korvane
