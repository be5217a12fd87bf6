#pragma once
// The thread `korvane-run-cancel-watch`: every 200 ms it keeps the records of the held run locks
// in place and forwards a cancellation that the command-line tool wrote into a record to the
// core, once per held lock, acknowledging it in the record.

#include <atomic>
#include <memory>
#include <thread>

#include "sidecar/sidecar_state.h"

namespace korvane {

class RunCancelWatcher {
 public:
  // Starts the thread; it runs until the program exits (the state's `shutting_down`) or this
  // object goes away.
  explicit RunCancelWatcher(std::shared_ptr<SidecarState> state);
  ~RunCancelWatcher();
  RunCancelWatcher(const RunCancelWatcher&) = delete;
  RunCancelWatcher& operator=(const RunCancelWatcher&) = delete;

 private:
  std::shared_ptr<SidecarState> state_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// One pass of the watcher.
void run_cancel_watch_pass(SidecarState& state);

}  // namespace korvane
