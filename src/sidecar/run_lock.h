#pragma once
// The per-project run lock shared with the command-line tool. In the data directory's folder
// `runs-active`, per project (named by the project hash):
// - `<hash>.flock`: ownership is an exclusive open-file-description lock (fcntl F_OFD_SETLK)
//   on its first byte, held through an open descriptor;
// - `<hash>.lock`: the `LockInfo` record, replaced atomically by rename.
// A lock held by a live process is never broken.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "sidecar/lock_info.h"

namespace korvane {

// The open lock file through which this program holds a project's lock. Releasing it deletes
// both files while they are still the ones it locked, then closes the descriptor.
class RunLockGuard {
 public:
  RunLockGuard(int fd, std::string record_path, std::string lock_path)
      : fd_(fd), record_path_(std::move(record_path)), lock_path_(std::move(lock_path)) {}
  RunLockGuard(RunLockGuard&& other) noexcept;
  RunLockGuard& operator=(RunLockGuard&& other) noexcept;
  RunLockGuard(const RunLockGuard&) = delete;
  RunLockGuard& operator=(const RunLockGuard&) = delete;
  ~RunLockGuard() { release(); }

  void release();
  const std::string& record_path() const { return record_path_; }

 private:
  int fd_ = -1;
  std::string record_path_;
  std::string lock_path_;
};

struct HeldRunLock {
  RunLockGuard guard;
  LockInfo info;  // as this program composed it last
  bool started = false;
  bool cancel_forwarded = false;
};

struct RunLockBlocked {
  LockInfo owner;
};
struct RunLockFailed {
  std::string error;
};
struct RunLockLocked {};
using RunLockOutcome = std::variant<RunLockLocked, RunLockBlocked, RunLockFailed>;

// The record file's path for a project: <data>/runs-active/<project hash>.lock.
std::string run_lock_path(const std::string& data_dir, const std::string& project);

// Takes the project's lock and records it in `held` under the project text as given.
RunLockOutcome acquire_run_lock(std::mutex& held_mutex, std::map<std::string, HeldRunLock>& held,
                                const std::string& data_dir, const std::string& project);

// Removes the project's entry and releases its lock; nothing when there is none.
void release_run_lock_of(std::mutex& held_mutex, std::map<std::string, HeldRunLock>& held, const std::string& project);

// Sets the entry's run id (and process id when given) and rewrites its record.
std::optional<std::string> update_lock_pid(HeldRunLock& entry, const std::string& run_id, std::optional<std::int64_t> pgid);

// Writes the entry's identity with the hand-shake keys as they are in the file now.
std::optional<std::string> refresh_lock_info(HeldRunLock& entry);

// "Já existe um run do developer ativo neste projeto" with the run id when known.
std::string run_lock_reason(const std::string& run_id);

// The view answered by `run_lock_get`: {runId, origin, reason} or null.
std::optional<std::string> run_lock_view_json(const std::string& data_dir, const std::string& project);

}  // namespace korvane
