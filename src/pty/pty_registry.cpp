/*
 * Maps ids to shared terminals under one mutex and counts the detached reader threads under
 * another. Lookups hand out shared ownership, so a caller can go on using a terminal after the
 * lock is dropped, even if another thread takes it out. Killing does not end a reader directly:
 * the reader sees its program end, calls `forget` and then lowers the count the destructor waits
 * on.
 */
#include "pty/pty_registry.h"

#include <system_error>
#include <thread>

#include "platform/threads.h"
#include "pty/terminal.h"

namespace korvane {

PtyRegistry::~PtyRegistry() {
  kill_all_terminals();
  // Waits on the readers' own mutex, leaving `mutex_` free for the `forget` each reader calls
  // before it finishes.
  std::unique_lock lock(readers_mutex_);
  readers_done_.wait(lock, [this] { return running_readers_ == 0; });
}

// Runs `f` under the lock; an exception escaping it leaves the lock unusable from then on.
template <class F>
auto PtyRegistry::locked(F&& f) {
  std::lock_guard lock(mutex_);
  if (poisoned_) throw PtyRegistryPoisoned{};
  try {
    return f();
  } catch (...) {
    // For example, an allocation failure in `insert` marks the registry, and later calls through
    // here throw PtyRegistryPoisoned.
    poisoned_ = true;
    throw;
  }
}

void PtyRegistry::insert(std::uint64_t id, std::shared_ptr<Terminal> terminal) {
  locked([&] { sessions_[id] = std::move(terminal); });
}

std::shared_ptr<Terminal> PtyRegistry::find(std::uint64_t id) {
  return locked([&]() -> std::shared_ptr<Terminal> {
    auto found = sessions_.find(id);
    return found == sessions_.end() ? nullptr : found->second;
  });
}

std::shared_ptr<Terminal> PtyRegistry::take(std::uint64_t id) {
  return locked([&]() -> std::shared_ptr<Terminal> {
    auto found = sessions_.find(id);
    if (found == sessions_.end()) return nullptr;
    auto terminal = std::move(found->second);
    sessions_.erase(found);
    return terminal;
  });
}

void PtyRegistry::forget(std::uint64_t id, const Terminal& terminal) {
  std::lock_guard lock(mutex_);
  if (poisoned_) return;
  auto found = sessions_.find(id);
  // The pointer comparison makes sure a reader removes only its own terminal. After `take` the id
  // is gone and nothing happens.
  if (found != sessions_.end() && found->second.get() == &terminal) sessions_.erase(found);
}

std::vector<std::shared_ptr<Terminal>> PtyRegistry::take_if(const std::function<bool(const Terminal&)>& pick) {
  std::vector<std::shared_ptr<Terminal>> taken;
  std::lock_guard lock(mutex_);
  if (poisoned_) return taken;
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    if (pick(*it->second)) {
      taken.push_back(std::move(it->second));
      it = sessions_.erase(it);
    } else {
      ++it;
    }
  }
  // Still under `mutex_`, so killing a terminal must not call back into the registry.
  for (const auto& terminal : taken) terminal->kill();
  return taken;
}

void PtyRegistry::kill_window_terminals(const std::string& label) {
  take_if([&](const Terminal& t) { return t.owner() == label; });
}

void PtyRegistry::kill_all_terminals() {
  take_if([](const Terminal&) { return true; });
}

std::optional<std::string> PtyRegistry::start_reader(const std::string& name, std::function<void()> reader) {
  {
    std::lock_guard lock(readers_mutex_);
    // Counted before the thread exists, so the destructor cannot see zero while a reader is
    // starting. If the start fails, the catch block takes the count back.
    ++running_readers_;
  }
  try {
    std::thread([this, name, reader = std::move(reader)]() mutable {
      set_thread_name(name);
      {
        // Moved into this inner scope so that the reader and the terminal it captured are
        // destroyed before the thread is counted as finished.
        auto run = std::move(reader);
        run();
      }
      reader_finished();
    }).detach();
  } catch (const std::system_error& e) {
    reader_finished();
    return e.code().message();
  }
  return std::nullopt;
}

// The thread's last touch of the registry: the destructor cannot go on before the unlock.
void PtyRegistry::reader_finished() {
  std::lock_guard lock(readers_mutex_);
  --running_readers_;
  readers_done_.notify_all();
}

}  // namespace korvane
