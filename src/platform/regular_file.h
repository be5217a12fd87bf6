#pragma once
// Reading the whole of a file whose path the user controls. Only a regular file is read: a
// folder, FIFO, socket or device in its place is refused at once (the file is opened without
// blocking, so a FIFO cannot hold the call), and no failure throws.

#include <cstdint>
#include <limits>
#include <string>

namespace korvane {

struct RegularFileRead {
  enum class Status { Read, NotAFile, TooLarge, Failed };
  Status status = Status::Failed;
  std::string bytes;  // the whole content when Read
  int error = 0;      // the system's error number when Failed (ENOENT: there is no such file)

  explicit operator bool() const { return status == Status::Read; }
};

// Reads `path` (links followed) when it is a regular file of at most `max_bytes`, also when it
// grew past the limit since it was measured.
RegularFileRead read_regular_file(const std::string& path,
                                  std::uint64_t max_bytes = std::numeric_limits<std::uint64_t>::max());

}  // namespace korvane
