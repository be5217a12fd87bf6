#pragma once
// The core link's process-wide state: where the harness and the data live, the running core,
// the run locks this program holds, how often the core ended, and whether the program exits.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "sidecar/core_connection.h"
#include "sidecar/request_queue.h"
#include "sidecar/run_lock.h"
#include "sidecar/starting_sessions.h"

namespace korvane {

class SidecarState {
 public:
  SidecarState(std::string harness_root, std::string data_dir)
      : harness_root(std::move(harness_root)), data_dir(std::move(data_dir)) {}

  const std::string harness_root;
  const std::string data_dir;

  std::mutex child_mutex;
  std::shared_ptr<CoreConnection> child;  // empty while no core runs

  std::mutex held_locks_mutex;
  std::map<std::string, HeldRunLock> held_locks;  // by the run.start `project` text as given

  // The interface's requests, forwarded in order off the main thread.
  RequestQueue requests;
  // Sessions asked to start whose start has not come back, with a cancel asked meanwhile.
  StartingSessions starting;

  std::atomic<std::uint32_t> restarts{0};
  std::atomic<bool> shutting_down{false};

  // Where the core executable lives; tests may point it elsewhere before the first start.
  std::string core_executable;
};

// Whether a core process runs now.
bool core_liveness(SidecarState& state);

}  // namespace korvane
