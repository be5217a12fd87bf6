#include "platform/folder_swap.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korvane {
namespace {

namespace fs = std::filesystem;

int rename_exchange(const fs::path& a, const fs::path& b) {
  return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE));
}

void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Moves `current` aside under a free name beside it, puts `replacement` in its place, and
// leaves the old content under the replacement's name.
Result<> exchange_by_renames(const fs::path& replacement, const fs::path& current) {
  const fs::path aside = current.parent_path() / ("." + current.filename().string() + ".old-" + std::to_string(::getpid()));
  if (::rename(current.c_str(), aside.c_str()) != 0) return Failure{std::strerror(errno)};
  if (::rename(replacement.c_str(), current.c_str()) != 0) {
    const std::string error = std::strerror(errno);
    ::rename(aside.c_str(), current.c_str());
    return Failure{error};
  }
  if (::rename(aside.c_str(), replacement.c_str()) != 0) return Failure{std::strerror(errno)};
  return {};
}

}  // namespace

Result<> exchange_folders(const fs::path& replacement, const fs::path& current) {
  Result<> done;
  if (rename_exchange(replacement, current) != 0) {
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return Failure{std::strerror(errno)};
    done = exchange_by_renames(replacement, current);
  }
  sync_folder(current.parent_path());
  return done;
}

}  // namespace korvane
