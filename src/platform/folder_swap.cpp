/*
 * Swaps two folders with a single rename call, and can test beforehand whether a file system
 * supports that. The probe makes the same call as the real swap, on two throwaway folders, so its
 * answer rests on the kernel's own reply rather than on a list of file systems.
 */
#include "platform/folder_swap.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace korvane {
namespace {

namespace fs = std::filesystem;

int rename_exchange(const fs::path& a, const fs::path& b) {
  return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE));
}

// The errors by which a kernel or file system says it has no exchange.
bool exchange_unsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Best effort: a folder that cannot be opened is left unsynced, since the exchange itself has
  // already happened.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

Result<fs::path> make_scratch_folder(const fs::path& parent) {
  std::string pattern = (parent / ".exchange-probe-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return Failure{std::strerror(errno)};
  return fs::path(pattern);
}

}  // namespace

Result<> exchange_folders(const fs::path& replacement, const fs::path& current) {
  if (rename_exchange(replacement, current) != 0) return Failure{std::strerror(errno)};
  sync_folder(current.parent_path());
  return {};
}

Result<bool> folders_exchangeable_in(const fs::path& parent) {
  auto first = make_scratch_folder(parent);
  if (!first) return first.failure();
  auto second = make_scratch_folder(parent);
  if (!second) {
    ::rmdir(first->c_str());
    return second.failure();
  }
  const int result = rename_exchange(*first, *second);
  // Saved at once, because the rmdir calls below may overwrite errno. Both names exist whether or
  // not the exchange worked, so both are removed.
  const int error = errno;
  ::rmdir(first->c_str());
  ::rmdir(second->c_str());
  if (result == 0) return true;
  if (exchange_unsupported(error)) return false;
  return Failure{std::strerror(error)};
}

}  // namespace korvane
