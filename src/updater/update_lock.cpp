#include "updater/update_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/file_lock.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

constexpr off_t kUpdateByte = 0;
constexpr off_t kScratchByte = 1;
// Each retry follows an update that removed the lock file between this one's open and lock.
constexpr int kAttempts = 100;
// An open-file-description lock has no waiting with a limit: a settling start asks again.
constexpr std::chrono::milliseconds kSettlingRetry{50};

}  // namespace

fs::path update_lock_file(const fs::path& install_dir) {
  return install_dir.parent_path() / ("." + install_dir.filename().string() + ".update-lock");
}

Result<UpdateLock> UpdateLock::for_update(const fs::path& install_dir) {
  bool busy = false;
  return take_both(install_dir, busy);
}

Result<UpdateLock> UpdateLock::for_settling(const fs::path& install_dir, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    bool busy = false;
    auto lock = take_both(install_dir, busy);
    if (lock || !busy || std::chrono::steady_clock::now() >= deadline) return lock;
    std::this_thread::sleep_for(kSettlingRetry);
  }
}

Result<UpdateLock> UpdateLock::take_both(const fs::path& install_dir, bool& busy) {
  const fs::path file = update_lock_file(install_dir);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Failure{"não foi possível abrir " + file.string() + ": " + std::strerror(errno)};
    std::string error;
    const LockAttempt update = try_lock_byte(fd, kUpdateByte, error);
    const LockAttempt scratch = update == LockAttempt::Locked ? wait_for_lock_byte(fd, kScratchByte, error) : update;
    if (scratch == LockAttempt::Locked && same_file(fd, file.string())) return UpdateLock(fd, file, true);
    ::close(fd);
    busy = update == LockAttempt::Busy;
    if (busy) return Failure{"outra atualização desta instalação já está em andamento"};
    if (scratch == LockAttempt::Failed) return Failure{"não foi possível travar " + file.string() + ": " + error};
  }
  return Failure{"não foi possível travar " + file.string()};
}

std::optional<UpdateLock> UpdateLock::for_sweep(const fs::path& install_dir) {
  const fs::path file = update_lock_file(install_dir);
  const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::string error;
  if (try_lock_byte(fd, kScratchByte, error) == LockAttempt::Locked && same_file(fd, file.string()))
    return UpdateLock(fd, file, false);
  ::close(fd);
  return std::nullopt;
}

UpdateLock::UpdateLock(UpdateLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), file_(std::move(other.file_)), removes_file_(other.removes_file_) {}

UpdateLock::~UpdateLock() {
  if (fd_ < 0) return;
  // Only a holder of both bytes removes the file, and only while it is still the one it locked:
  // whoever opened it meanwhile finds it gone after locking and opens the new one.
  if (removes_file_ && same_file(fd_, file_.string())) ::unlink(file_.c_str());
  ::close(fd_);
}

}  // namespace korvane
