/*
 * Polls the on-disk records of the held locks from its own thread. A pass first collects, under
 * the map's mutex, the projects whose record asks for a cancellation. It then sends the core one
 * line per project with the mutex free, and acknowledges in the record only what was sent.
 */
#include "sidecar/run_cancel_watcher.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/threads.h"
#include "shell/app_handle.h"
#include "sidecar/core_process.h"
#include "store/clock.h"

namespace korvane {

namespace {

constexpr auto kPeriod = std::chrono::milliseconds(200);

// Writes the entry's identity with the cancellation acknowledged.
void acknowledge(HeldRunLock& entry) {
  auto on_disk = read_lock_info(entry.guard.record_path());
  LockInfo record = entry.info;
  record.cancel_requested = true;
  // An acknowledgement time already in the file is kept; otherwise the current time is used.
  record.cancel_ack_at = on_disk && on_disk->cancel_ack_at ? *on_disk->cancel_ack_at : static_cast<std::int64_t>(now_unix_secs());
  (void)write_lock_info(entry.guard.record_path(), record);
}

}  // namespace

void run_cancel_watch_pass(SidecarState& state) {
  std::vector<std::string> requested;
  {
    std::lock_guard lock(state.held_locks_mutex);
    for (auto& [project, entry] : state.held_locks) {
      if (entry.cancel_forwarded) continue;
      auto on_disk = read_lock_info(entry.guard.record_path());
      // The rewrite carries over the cancel keys found in the file, so repairing a record does not
      // lose a request. The check below still uses the copy read before the rewrite.
      if (!on_disk || !on_disk->same_identity(entry.info)) (void)refresh_lock_info(entry);
      if (on_disk && on_disk->cancel_requested) {
        entry.cancel_forwarded = true;
        requested.push_back(project);
      }
    }
  }
  for (const auto& project : requested) {
    nlohmann::ordered_json cancel;
    cancel["type"] = "run.cancel";
    cancel["project"] = project;
    if (auto error = write_core_line(state, json_text(cancel))) {
      std::fprintf(stderr, "[korvane-core] run.cancel externo não repassado: %s\n", error->c_str());
      continue;
    }
    // Looked up again because the lock may have been released while the line was being sent.
    std::lock_guard lock(state.held_locks_mutex);
    auto found = state.held_locks.find(project);
    if (found != state.held_locks.end()) acknowledge(found->second);
  }
}

RunCancelWatcher::RunCancelWatcher(std::shared_ptr<SidecarState> state) : state_(std::move(state)) {
  thread_ = std::thread([this] {
    set_thread_name("korvane-run-cancel-watch");
    while (!stopping_.load() && !state_->shutting_down.load()) {
      run_cancel_watch_pass(*state_);
      std::this_thread::sleep_for(kPeriod);
    }
  });
}

RunCancelWatcher::~RunCancelWatcher() {
  // The flag goes first, or the join would wait for the program's exit. The thread uses this
  // object's members, so destruction waits for the current pass and its sleep of up to 200 ms.
  stopping_.store(true);
  thread_.join();
}

}  // namespace korvane
