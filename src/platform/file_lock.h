#pragma once
// Byte-range locks that belong to an open file description (fcntl F_OFD_SETLK): they stay with
// the descriptor that took them, are not shared by other descriptors of the same process, and
// end when that descriptor closes.

#include <string>

#include <sys/types.h>

namespace korvane {

enum class LockAttempt { Locked, Busy, Failed };

// Tries an exclusive lock on the byte at `offset` without waiting. On Failed, `error` holds the
// system's text. The descriptor must be open for writing.
LockAttempt try_lock_byte(int fd, off_t offset, std::string& error);
inline LockAttempt try_lock_first_byte(int fd, std::string& error) { return try_lock_byte(fd, 0, error); }

// Takes an exclusive lock on the byte at `offset`, waiting for as long as another open file
// description holds it. Answers Locked or Failed.
LockAttempt wait_for_lock_byte(int fd, off_t offset, std::string& error);

// Tries a shared lock on the first byte without waiting (a probe for an exclusive holder);
// a granted probe is given back at once.
LockAttempt probe_first_byte(int fd, std::string& error);

// Whether the open descriptor and the file now at `path` are one file (device and inode).
bool same_file(int fd, const std::string& path);

}  // namespace korvane
