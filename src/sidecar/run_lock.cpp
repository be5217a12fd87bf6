/*
 * Takes, describes and releases a project's run lock. The kernel lock on the `.flock` file decides
 * ownership; the `.lock` record only tells others who the owner is. Acquiring opens and locks the
 * file, checks that the path still names it, writes the record and stores a guard in the caller's
 * map; destroying that guard gives the lock up. Acquiring and releasing lock the map's mutex
 * themselves, while the functions that rewrite a held entry's record take no mutex.
 */
#include "sidecar/run_lock.h"

#include <chrono>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/canonical_path.h"
#include "platform/file_lock.h"
#include "platform/process_liveness.h"
#include "util/project_hash.h"

namespace korvane {

namespace fs = std::filesystem;

namespace {

constexpr int kAttempts = 200;
// Permission errors on open are retried 50 times, 10 ms apart, so for about half a second; other
// errors fail at once.
constexpr int kOpenRetries = 50;
// 25 waits of 20 ms give a holder about half a second to write a usable record before the project
// is reported as busy.
constexpr int kStaleObservations = 25;
constexpr auto kOpenRetryWait = std::chrono::milliseconds(10);
constexpr auto kStaleWait = std::chrono::milliseconds(20);

std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Only the last extension changes: `runs-active/ab.lock` gives `runs-active/ab.flock`.
std::string lock_file_of(const std::string& record_path) { return fs::path(record_path).replace_extension(".flock").string(); }

}  // namespace

// The source is left with -1, so its destructor neither deletes the files nor closes the
// descriptor that moved here.
RunLockGuard::RunLockGuard(RunLockGuard&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), record_path_(std::move(other.record_path_)), lock_path_(std::move(other.lock_path_)) {}

RunLockGuard& RunLockGuard::operator=(RunLockGuard&& other) noexcept {
  if (this != &other) {
    // Must come before the members are overwritten: release needs the old descriptor and paths to
    // give up the lock held so far.
    release();
    fd_ = std::exchange(other.fd_, -1);
    record_path_ = std::move(other.record_path_);
    lock_path_ = std::move(other.lock_path_);
  }
  return *this;
}

// Deletes the files before closing, while the lock is still held. Closing first would let another
// process take the lock and then lose its files to these unlinks. A guard that was moved from or
// already released holds -1, so a repeated call does nothing.
void RunLockGuard::release() {
  if (fd_ < 0) return;
  // Someone who found the lock stale may have deleted it and a new owner made new files:
  // those are not ours to delete.
  if (same_file(fd_, lock_path_)) {
    ::unlink(record_path_.c_str());
    ::unlink(lock_path_.c_str());
  }
  ::close(fd_);
  fd_ = -1;
}

std::string run_lock_path(const std::string& data_dir, const std::string& project) {
  return (fs::path(data_dir) / "runs-active" / (project_hash(project) + ".lock")).string();
}

std::string run_lock_reason(const std::string& run_id) {
  std::string reason = "Já existe um run do developer ativo neste projeto";
  if (!run_id.empty()) reason += " (" + run_id + ")";
  return reason + "; cancele-o ou aguarde o fim antes de executar as fases de novo.";
}

RunLockOutcome acquire_run_lock(std::mutex& held_mutex, std::map<std::string, HeldRunLock>& held,
                                const std::string& data_dir, const std::string& project) {
  auto canonical = canonical_path(project);
  const std::string workdir = canonical ? canonical->string() : project;
  const fs::path folder = fs::path(data_dir) / "runs-active";
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return RunLockFailed{"não foi possível criar " + folder.string() + ": " + error.message()};
  const std::string record_path = run_lock_path(data_dir, project);
  const std::string lock_path = lock_file_of(record_path);

  int stale = 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    int fd = -1;
    for (int retry = 0;; ++retry) {
      // O_CLOEXEC closes the descriptor at exec, so a program started later does not keep the lock
      // alive.
      fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (fd >= 0) break;
      if (errno == EACCES && retry < kOpenRetries) {
        std::this_thread::sleep_for(kOpenRetryWait);
        continue;
      }
      return RunLockFailed{"não foi possível abrir " + lock_path + ": " + std::strerror(errno)};
    }
    std::string lock_error;
    LockAttempt result = try_lock_first_byte(fd, lock_error);
    if (result == LockAttempt::Failed) {
      ::close(fd);
      return RunLockFailed{"flock " + lock_path + ": " + lock_error};
    }
    if (result == LockAttempt::Locked) {
      // The previous owner may have deleted the file between the open and the lock. A lock on a
      // deleted file keeps nobody out, since others open a new file at the same path, so the
      // attempt starts over.
      if (!same_file(fd, lock_path)) {
        ::close(fd);
        continue;
      }
      LockInfo info;
      info.pid = getpid();
      info.origin = "gui";
      info.workdir = workdir;
      info.started_at = now_seconds();
      // Closing gives the lock up again. The `.flock` file stays behind, which blocks nobody: its
      // existence means nothing without a lock on it.
      if (auto write_error = write_lock_info(record_path, info)) {
        ::close(fd);
        return RunLockFailed{*write_error};
      }
      HeldRunLock entry{RunLockGuard(fd, record_path, lock_path), info};
      // Declared outside the mutex's scope, so that a displaced guard does its file work after the
      // mutex is free.
      std::optional<HeldRunLock> replaced;
      {
        std::lock_guard lock(held_mutex);
        auto found = held.find(project);
        if (found != held.end()) {
          replaced.emplace(std::move(found->second));
          found->second = std::move(entry);
        } else {
          held.emplace(project, std::move(entry));
        }
      }
      return RunLockLocked{};
    }
    // Busy: the lock is somebody's. A live holder is never disturbed, whatever its record says.
    auto owner = read_lock_info(record_path);
    ::close(fd);
    // A live process in the record settles it at once; only a missing record or a dead process is
    // worth waiting on.
    if (owner && process_alive(owner->pid)) return RunLockBlocked{*owner};
    if (stale < kStaleObservations) {
      ++stale;
      std::this_thread::sleep_for(kStaleWait);
      continue;
    }
    // The holder's record stays missing or names a dead process while the lock is still held:
    // an open-file-description lock lives only as long as a live process holds it open, so the
    // holder is alive (a child that inherited the descriptor, or a tool that has not written
    // its record yet). Report the project as busy rather than break the lock.
    return RunLockBlocked{owner.value_or(LockInfo{})};
  }
  return RunLockFailed{"não foi possível adquirir a trava " + record_path};
}

void release_run_lock_of(std::mutex& held_mutex, std::map<std::string, HeldRunLock>& held, const std::string& project) {
  // Outlives the mutex's scope, so the guard's destructor deletes and closes without holding up
  // other users of the map.
  std::optional<HeldRunLock> taken;
  {
    std::lock_guard lock(held_mutex);
    auto found = held.find(project);
    if (found == held.end()) return;
    taken.emplace(std::move(found->second));
    held.erase(found);
  }
}

// The file is the authority for the cancel keys, which another program may set, and `entry.info`
// for everything else. Without a readable record both keys start out clear. Answers the error text
// when the write fails.
std::optional<std::string> refresh_lock_info(HeldRunLock& entry) {
  LockInfo record = entry.info;
  if (auto on_disk = read_lock_info(entry.guard.record_path())) {
    record.cancel_requested = on_disk->cancel_requested;
    record.cancel_ack_at = on_disk->cancel_ack_at;
  } else {
    record.cancel_requested = false;
    record.cancel_ack_at.reset();
  }
  return write_lock_info(entry.guard.record_path(), record);
}

// The run id is replaced even by an empty one, while a process id already known stays when none is
// given.
std::optional<std::string> update_lock_pid(HeldRunLock& entry, const std::string& run_id, std::optional<std::int64_t> pgid) {
  entry.info.run_id = run_id;
  if (pgid) entry.info.pgid = pgid;
  return refresh_lock_info(entry);
}

// Answers a view only when the record can be read, the lock is busy and the recorded process is
// alive. A record left behind by a crash therefore does not show as an active run.
std::optional<std::string> run_lock_view_json(const std::string& data_dir, const std::string& project) {
  const std::string record_path = run_lock_path(data_dir, project);
  auto record = read_lock_info(record_path);
  if (!record) return std::nullopt;
  // Opened without O_CREAT, so that asking about a project creates no lock file.
  int fd = ::open(lock_file_of(record_path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string error;
  LockAttempt probe = probe_first_byte(fd, error);
  ::close(fd);
  if (probe != LockAttempt::Busy || !process_alive(record->pid)) return std::nullopt;
  nlohmann::ordered_json view;
  view["runId"] = record->run_id;
  view["origin"] = record->origin;
  view["reason"] = run_lock_reason(record->run_id);
  // The `replace` handler substitutes invalid UTF-8 from the record; the default handler would
  // throw.
  return view.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace korvane
