/*
 * Runs queued jobs one at a time in arrival order: a push that finds no drain active spawns one,
 * and that task ends once the queue is empty.
 */
#include "sidecar/request_queue.h"

#include <cstdio>
#include <exception>

namespace korvane {

void RequestQueue::push(TaskRuntime& runtime, std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    if (draining_) return;
    draining_ = true;
  }
  runtime.spawn([this] { drain(); });
}

void RequestQueue::drain() {
  for (;;) {
    std::function<void()> job;
    {
      std::lock_guard lock(mutex_);
      if (jobs_.empty()) {
        // Cleared under the same lock as the empty check, so a concurrent push is either seen here
        // or spawns a new drain.
        draining_ = false;
        return;
      }
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // A job that throws must not leave the later ones waiting forever.
    try {
      job();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "[korvane] pedido ao core falhou: %s\n", error.what());
    }
  }
}

}  // namespace korvane
