#pragma once
// The lock every Korvane process honours before it touches what an update makes beside the
// installation folder D: the file `.<D's name>.update-lock` beside D, locked through
// open-file-description locks (platform/file_lock.h), so that two holders in one process
// exclude each other as two processes do. Its first byte is held by an update for its whole
// course: one update of an installation at a time. Its second byte is held by whoever makes or
// removes the update's temporary folders (update_leftovers.h): an update for its whole course,
// a sweep for as long as it looks and removes.

#include <chrono>
#include <filesystem>
#include <optional>

#include "util/result.h"

namespace korvane {

std::filesystem::path update_lock_file(const std::filesystem::path& install_dir);

class UpdateLock {
 public:
  // Takes both bytes for an update of `install_dir`, making the lock file when there is none.
  // Refuses at once with "outra atualização desta instalação já está em andamento" while
  // another update holds the first byte; waits while a sweep holds the second. The lock file
  // goes when the update lets go of it.
  static Result<UpdateLock> for_update(const std::filesystem::path& install_dir);

  // Takes both bytes to settle an update of `install_dir` whose new version has not yet
  // confirmed itself (to confirm or undo it), waiting up to `limit` while another holds the
  // first: the process that installed it holds it until it has the new version's word.
  static Result<UpdateLock> for_settling(const std::filesystem::path& install_dir, std::chrono::milliseconds limit);

  // Takes the second byte for a sweep, without waiting. None while an update or another sweep
  // holds it, and none when there is no lock file: an update that ended removed its temporary
  // folders and then the file, and one that was interrupted left the file behind.
  static std::optional<UpdateLock> for_sweep(const std::filesystem::path& install_dir);

  UpdateLock(UpdateLock&& other) noexcept;
  UpdateLock& operator=(UpdateLock&&) = delete;
  UpdateLock(const UpdateLock&) = delete;
  UpdateLock& operator=(const UpdateLock&) = delete;
  ~UpdateLock();

 private:
  static Result<UpdateLock> take_both(const std::filesystem::path& install_dir, bool& busy);

  UpdateLock(int fd, std::filesystem::path file, bool removes_file)
      : fd_(fd), file_(std::move(file)), removes_file_(removes_file) {}

  int fd_;
  std::filesystem::path file_;
  bool removes_file_;
};

}  // namespace korvane
