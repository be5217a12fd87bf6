#pragma once
// Which thread is the main thread (the one that runs the window system's loop).

namespace korvane {

// Records the calling thread as the main thread; start-up calls it before any other thread
// exists. A later call from another thread moves the mark.
void mark_main_thread();

// Whether the calling thread is the marked main thread (false while none is marked).
bool is_main_thread();

}  // namespace korvane
