#pragma once
// The asynchronous runtime: a pool of worker threads that run command tasks and other
// background jobs. Blocking work (processes, files, SQLite, HTTP) is allowed on its workers;
// the pool grows when every worker is busy, so a long task never starves a short one.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace korvane {

class TaskRuntime {
 public:
  explicit TaskRuntime(std::size_t max_workers = 64);
  ~TaskRuntime();  // waits for the running tasks; queued tasks still run
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  // Queues `task`; it runs on a worker. Exceptions thrown by the task are caught and logged.
  void spawn(std::function<void()> task);

  // Waits until no task is queued or running (tests and the exit path).
  void wait_idle();

 private:
  void worker_loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> workers_;
  std::size_t max_workers_;
  std::size_t idle_workers_ = 0;
  std::size_t running_ = 0;
  bool stopping_ = false;
};

}  // namespace korvane
