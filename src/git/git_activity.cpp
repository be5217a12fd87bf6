/*
 * Keeps ordinary git runs and background holds of a folder apart. Runs are counted by enter and
 * leave, try_hold claims a set of folders once all are idle and quiet, and release wakes the
 * waiting runs. One mutex guards the whole map.
 */
#include "git/git_activity.h"

#include <algorithm>

namespace korvane {
namespace {

constexpr std::chrono::milliseconds kBusyRetry{100};

}  // namespace

void GitActivity::enter(const std::string& dir) {
  std::unique_lock lock(mutex_);
  released_.wait(lock, [&] { return !folders_[dir].held; });
  ++folders_[dir].running;
}

void GitActivity::leave(const std::string& dir) {
  const std::lock_guard lock(mutex_);
  Folder& folder = folders_[dir];
  --folder.running;
  folder.last_end = Clock::now();
}

std::variant<bool, GitActivity::Clock::time_point> GitActivity::try_hold(const std::vector<std::string>& dirs,
                                                                         Clock::duration quiet) {
  const std::lock_guard lock(mutex_);
  const Clock::time_point now = Clock::now();
  // A run still at work starts the quiet time afresh when it ends; until then, ask again now
  // and then rather than on every change.
  const Clock::time_point after_running = now + std::max(quiet, Clock::duration(kBusyRetry));
  Clock::time_point quiet_at = now;
  bool busy = false;
  for (const auto& dir : dirs) {
    const Folder& folder = folders_[dir];
    busy = busy || folder.running > 0;
    // With quiet at 5 s, a folder whose run ended 2 s ago gives now + 3 s and a busy one now + 5
    // s; the latest wins.
    quiet_at = std::max(quiet_at, folder.running > 0 ? after_running : folder.last_end + quiet);
  }
  if (busy || quiet_at > now) return quiet_at;
  // Reached only when every folder passed, so a refusal leaves none newly held.
  for (const auto& dir : dirs) folders_[dir].held = true;
  return true;
}

void GitActivity::release(const std::vector<std::string>& dirs) {
  {
    const std::lock_guard lock(mutex_);
    for (const auto& dir : dirs) folders_[dir].held = false;
  }
  released_.notify_all();
}

GitActivity& git_activity() {
  static GitActivity activity;
  return activity;
}

}  // namespace korvane
