/*
 * Polls the running core from a thread of its own and tells the windows only when the answer
 * changes, so the first event can only be `taking: false`.
 */
#include "sidecar/core_input_watch.h"

#include <nlohmann/json.hpp>

#include "platform/threads.h"

namespace korvane {

namespace {

constexpr auto kPeriod = std::chrono::milliseconds(500);
constexpr auto kStep = std::chrono::milliseconds(50);  // how soon the thread notices its end

}  // namespace

CoreInputWatch::CoreInputWatch(AppHandle& app, std::shared_ptr<SidecarState> state, std::chrono::milliseconds not_taking_after)
    : app_(app), state_(std::move(state)), not_taking_after_(not_taking_after) {
  thread_ = std::thread([this] {
    set_thread_name("korvane-core-input");
    while (!stopping_.load() && !state_->shutting_down.load()) {
      look();
      // Sleeps in short steps so that the destructor's join waits for about one step, not a whole
      // period.
      for (auto slept = std::chrono::milliseconds(0); slept < kPeriod && !stopping_.load(); slept += kStep)
        std::this_thread::sleep_for(kStep);
    }
  });
}

CoreInputWatch::~CoreInputWatch() {
  stopping_.store(true);
  thread_.join();
}

void CoreInputWatch::look() {
  std::shared_ptr<CoreConnection> core;
  {
    // The copy keeps the connection alive once the lock is gone, so the stall query runs without
    // holding child_mutex.
    std::lock_guard lock(state_->child_mutex);
    core = state_->child;
  }
  const bool not_taking = core && core->input_stalled_for() >= not_taking_after_;
  if (not_taking == told_not_taking_) return;
  told_not_taking_ = not_taking;
  app_.emit_all("core://input", nlohmann::json{{"taking", !not_taking}});
}

}  // namespace korvane
