#pragma once
// The process-wide registry of terminals (state `pty`): ids handed out from 1 and never
// reused, the live terminals by id, and the reader threads still running.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class Terminal;

// The registry's lock is unusable: an operation failed while holding it.
struct PtyRegistryPoisoned {};

class PtyRegistry {
 public:
  PtyRegistry() = default;
  // Kills every terminal and waits for every reader thread to finish.
  ~PtyRegistry();
  PtyRegistry(const PtyRegistry&) = delete;
  PtyRegistry& operator=(const PtyRegistry&) = delete;

  // The next terminal id: 1, 2, 3 and so on.
  std::uint64_t next_id() { return ++last_id_; }

  // Registers a terminal under `id`. Throws PtyRegistryPoisoned when the lock is unusable.
  void insert(std::uint64_t id, std::shared_ptr<Terminal> terminal);
  // The terminal under `id`, or null. Throws PtyRegistryPoisoned when the lock is unusable.
  std::shared_ptr<Terminal> find(std::uint64_t id);
  // Takes the terminal under `id` out, or null. Throws PtyRegistryPoisoned.
  std::shared_ptr<Terminal> take(std::uint64_t id);
  // Takes `id` out only while it still maps to `terminal`; skipped when the lock is unusable.
  void forget(std::uint64_t id, const Terminal& terminal);

  // Takes out every terminal of window `label` and kills it. Nothing when the lock is unusable.
  void kill_window_terminals(const std::string& label);
  // Takes out every terminal and kills it. Nothing when the lock is unusable.
  void kill_all_terminals();

  // Runs `reader` on a new thread named `name`; the registry's destruction waits for it.
  // Answers the system's message when the thread cannot start.
  std::optional<std::string> start_reader(const std::string& name, std::function<void()> reader);

 private:
  template <class F>
  auto locked(F&& f);
  std::vector<std::shared_ptr<Terminal>> take_if(const std::function<bool(const Terminal&)>& pick);
  void reader_finished();

  std::atomic<std::uint64_t> last_id_{0};
  std::mutex mutex_;
  bool poisoned_ = false;
  std::map<std::uint64_t, std::shared_ptr<Terminal>> sessions_;

  std::mutex readers_mutex_;
  std::condition_variable readers_done_;
  std::size_t running_readers_ = 0;
};

}  // namespace korvane
