/*
 * Tasks enter one queue and start in order, though with several workers they may finish out of
 * order. The mutex guards the queue, counters and worker list, and is released while a task runs,
 * so a task may itself call spawn.
 */
#include "shell/task_runtime.h"

#include <exception>
#include <string>

#include "platform/threads.h"

namespace korvane {

TaskRuntime::TaskRuntime(std::size_t max_workers) : max_workers_(max_workers == 0 ? 1 : max_workers) {}

TaskRuntime::~TaskRuntime() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker.join();
}

void TaskRuntime::spawn(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(task));
  // Adds a worker when tasks outnumber idle workers: with one idle and two queued, 1 < 2 starts
  // another, up to the maximum.
  if (idle_workers_ < queue_.size() && workers_.size() < max_workers_) {
    workers_.emplace_back([this] { worker_loop(); });
  }
  wake_.notify_one();
}

void TaskRuntime::wait_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
}

void TaskRuntime::worker_loop() {
  set_thread_name("korvane-worker");
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_workers_;
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_workers_;
    if (queue_.empty()) return;  // stopping with nothing left to do
    auto task = std::move(queue_.front());
    queue_.pop_front();
    // Counted before unlocking, so wait_idle never sees an empty queue while this task is
    // unaccounted for.
    ++running_;
    lock.unlock();
    try {
      task();
    } catch (...) {
      // Command tasks answer their own failures; anything escaping here is a bug we survive.
    }
    lock.lock();
    --running_;
    if (queue_.empty() && running_ == 0) idle_.notify_all();
  }
}

}  // namespace korvane
