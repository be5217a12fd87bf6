#pragma once
// The core requests of the interface, run one after another in the order they came, on the
// runtime: a run start may wait for the project's run lock, and that wait must neither freeze
// the windows nor let a later request reach the core before it.

#include <deque>
#include <functional>
#include <mutex>

#include "shell/task_runtime.h"

namespace korvane {

class RequestQueue {
 public:
  // Queues `job` behind the jobs already queued; one runtime task runs them in order.
  void push(TaskRuntime& runtime, std::function<void()> job);

 private:
  void drain();

  std::mutex mutex_;
  std::deque<std::function<void()>> jobs_;
  bool draining_ = false;
};

}  // namespace korvane
