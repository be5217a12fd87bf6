#pragma once
// What tells a change of a watched file: its last-write time and its size.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace korvane {

struct FileStamp {
  std::int64_t mtime_ns = 0;  // last-write time in nanoseconds since 1970
  std::uint64_t size = 0;
  bool operator==(const FileStamp&) const = default;
  // The last-write time in whole Unix milliseconds.
  std::int64_t mtime_ms() const { return mtime_ns / 1000000; }
};

// The stamp of `path` (links followed); nothing when it cannot be read or lies before 1970.
std::optional<FileStamp> file_stamp(const std::string& path);

// A stamp shared between a file watch and its thread, under its own lock.
struct StampSlot {
  std::mutex mutex;
  std::optional<FileStamp> stamp;
};

}  // namespace korvane
