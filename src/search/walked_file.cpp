/*
 * Keeps walked folders open within a shared budget and opens files through them. `at` and `where`
 * must be used as a pair: both switch on whether a descriptor was kept.
 */
#include "search/walked_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>

#include "files/project_paths.h"

namespace korvane {
namespace {

// Folder descriptors held by every search under way.
constexpr int kMostOpenFolders = 64;
std::atomic<int> open_folders{0};

}  // namespace

std::shared_ptr<const WalkFolder> WalkFolder::keep(std::string path, int open) {
  int kept = -1;
  // The slot is claimed before duplicating, so concurrent searches cannot exceed the budget: the
  // 64th claim sees 63 and passes, the 65th sees 64. A refused claim or failed duplicate gives its
  // slot back below.
  if (open_folders.fetch_add(1, std::memory_order_relaxed) < kMostOpenFolders)
    kept = ::fcntl(open, F_DUPFD_CLOEXEC, 0);
  if (kept < 0) open_folders.fetch_sub(1, std::memory_order_relaxed);
  return std::shared_ptr<const WalkFolder>(new WalkFolder(std::move(path), kept));
}

WalkFolder::~WalkFolder() {
  if (descriptor_ < 0) return;
  ::close(descriptor_);
  open_folders.fetch_sub(1, std::memory_order_relaxed);
}

int WalkFolder::at() const { return descriptor_ >= 0 ? descriptor_ : AT_FDCWD; }

std::string WalkFolder::where(const std::string& name) const {
  return descriptor_ >= 0 ? name : join_path(path_, name);
}

int open_walked_file(const WalkedFile& file) {
  constexpr int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
  if (!file.folder) return ::open(file.name.c_str(), flags);
  return ::openat(file.folder->at(), file.folder->where(file.name).c_str(), flags);
}

}  // namespace korvane
