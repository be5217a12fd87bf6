/*
 * Hands the pending update, the kept lock and the stop signal between threads, each under its own
 * mutex.
 */
#include "updater/updater_state.h"

#include <utility>

namespace korvane {

void PendingUpdate::replace(std::optional<AvailableUpdate> update) {
  std::lock_guard lock(mutex_);
  update_ = std::move(update);
}

std::optional<AvailableUpdate> PendingUpdate::take() {
  std::lock_guard lock(mutex_);
  std::optional<AvailableUpdate> taken = std::move(update_);
  // A moved-from optional still counts as holding a value; the reset makes a second take answer
  // none.
  update_.reset();
  return taken;
}

void Updater::keep_update_lock(UpdateLock lock) const {
  std::lock_guard guard(lock_mutex_);
  kept_lock_ = std::make_shared<UpdateLock>(std::move(lock));
}

std::shared_ptr<UpdateLock> Updater::release_update_lock() const {
  std::lock_guard guard(lock_mutex_);
  return std::exchange(kept_lock_, nullptr);
}

bool Updater::wait(std::chrono::milliseconds duration) {
  std::unique_lock lock(wait_mutex_);
  return !wake_.wait_for(lock, duration, [this] { return stopping_.load(); });
}

void Updater::stop() {
  {
    // Without the mutex, the flag could change between a waiter's check and its sleep, and the
    // notification would be lost.
    std::lock_guard lock(wait_mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
}

}  // namespace korvane
