/*
 * Takes a file's size and nanosecond write time from a single stat call, so both come from the
 * same look.
 */
#include "files/file_stamp.h"

#include <sys/stat.h>

namespace korvane {

std::optional<FileStamp> file_stamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || st.st_mtim.tv_sec < 0) return std::nullopt;
  return FileStamp{static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                   static_cast<std::uint64_t>(st.st_size)};
}

}  // namespace korvane
