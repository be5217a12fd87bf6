#pragma once
// The thread `korvane-core-input`: twice a second it looks whether the running core takes the
// input written for it, and tells every window with `core://input` when the core has taken none
// of it for a while (`{"taking": false}`: what the user sends waits) and when it takes input again
// or no core runs (`{"taking": true}`).

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "shell/app_handle.h"
#include "sidecar/sidecar_state.h"

namespace korvane {

class CoreInputWatch {
 public:
  static constexpr std::chrono::milliseconds kNotTakingAfter{5000};

  // Starts the thread; it runs until the program exits (the state's `shutting_down`) or this
  // object goes away. `not_taking_after` is how long input may wait untaken before windows hear.
  CoreInputWatch(AppHandle& app, std::shared_ptr<SidecarState> state,
                 std::chrono::milliseconds not_taking_after = kNotTakingAfter);
  ~CoreInputWatch();
  CoreInputWatch(const CoreInputWatch&) = delete;
  CoreInputWatch& operator=(const CoreInputWatch&) = delete;

 private:
  void look();

  AppHandle& app_;
  std::shared_ptr<SidecarState> state_;
  const std::chrono::milliseconds not_taking_after_;
  bool told_not_taking_ = false;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace korvane
