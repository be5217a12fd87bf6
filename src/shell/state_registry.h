#pragma once
// The process-wide state objects, one per kind, found by their C++ type.

#include <map>
#include <memory>
#include <mutex>

namespace korvane {

// A unique identity per state type that works with declared-only types too.
template <class T>
const void* state_kind() {
  static const char id = 0;
  return &id;
}

class StateRegistry {
 public:
  // Registers `object` as the one object of kind T. A second registration of a kind that is
  // already registered is discarded and the first object stays in use; answers whether it took.
  template <class T>
  bool add(std::shared_ptr<T> object) {
    std::lock_guard lock(mutex_);
    return objects_.emplace(state_kind<T>(), std::shared_ptr<void>(std::move(object))).second;
  }

  // The registered object of kind T, or null when none is registered. Safe from any thread.
  template <class T>
  std::shared_ptr<T> get() const {
    return std::static_pointer_cast<T>(get(state_kind<T>()));
  }

  std::shared_ptr<void> get(const void* kind) const {
    std::lock_guard lock(mutex_);
    auto found = objects_.find(kind);
    return found == objects_.end() ? nullptr : found->second;
  }

 private:
  mutable std::mutex mutex_;
  std::map<const void*, std::shared_ptr<void>> objects_;
};

}  // namespace korvane
