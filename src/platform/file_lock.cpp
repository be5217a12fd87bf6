/*
 * Takes, probes and releases one-byte locks through a single fcntl wrapper that sorts the outcome
 * into locked, busy or failed. `same_file` tells whether a path still leads to the file a
 * descriptor has open.
 */
#include "platform/file_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace korvane {

namespace {

LockAttempt set_lock(int fd, short type, std::string& error, off_t offset = 0, int command = F_OFD_SETLK) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = offset;
  lock.l_len = 1;
  // The open-file-description commands require a zero pid and fail with EINVAL otherwise.
  lock.l_pid = 0;
  while (::fcntl(fd, command, &lock) != 0) {
    if (errno == EINTR) continue;
    // Both codes mean that a conflicting lock is held, which is an answer and not an error, so
    // `error` is left untouched.
    if (errno == EAGAIN || errno == EACCES) return LockAttempt::Busy;
    error = std::strerror(errno);
    return LockAttempt::Failed;
  }
  return LockAttempt::Locked;
}

}  // namespace

LockAttempt try_lock_byte(int fd, off_t offset, std::string& error) { return set_lock(fd, F_WRLCK, error, offset); }

LockAttempt wait_for_lock_byte(int fd, off_t offset, std::string& error) {
  return set_lock(fd, F_WRLCK, error, offset, F_OFD_SETLKW);
}

// Locks of one open file description never conflict with each other. Probing through the
// descriptor that holds the lock would turn it into a shared one and then drop it.
LockAttempt probe_first_byte(int fd, std::string& error) {
  LockAttempt attempt = set_lock(fd, F_RDLCK, error);
  if (attempt == LockAttempt::Locked) {
    std::string ignored;
    set_lock(fd, F_UNLCK, ignored);
  }
  return attempt;
}

bool same_file(int fd, const std::string& path) {
  struct stat held {}, named {};
  if (::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0) return false;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace korvane
