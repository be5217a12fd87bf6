/*
 * Deletes a tree depth first, addressing each entry relative to its open parent folder.
 * `remove_tree` opens the parent of the given path and hands the last name to `remove_at`, which
 * unlinks a non-folder, or lists a folder, calls itself for each name and then removes the emptied
 * folder. The first failure stops the walk and is passed up unchanged.
 */
#include "platform/tree_removal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace korvane {
namespace {

namespace fs = std::filesystem;

// Listing needs read, and unlinking entries needs write and search. Added to the existing mode,
// 0555 becomes 0755 and 0000 becomes 0700.
constexpr mode_t kOwnerAll = S_IRUSR | S_IWUSR | S_IXUSR;

Failure failure_at(const fs::path& path, int error) { return Failure{std::string(std::strerror(error)) + ": " + path.string()}; }

// The names in the open folder `fd`, without "." and "..". Takes ownership of `fd`.
Result<std::vector<std::string>> read_names(int fd, const fs::path& shown) {
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    const int error = errno;
    ::close(fd);
    return failure_at(shown, error);
  }
  std::vector<std::string> names;
  // `readdir` returns null both at the end and on an error, and errno alone tells them apart, so
  // it is cleared before every call.
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
    errno = 0;
  }
  const int error = errno;
  ::closedir(dir);
  if (error != 0) return failure_at(shown, error);
  return names;
}

// Removes `name` inside the open folder `parent`; `shown` is its path for messages.
Result<> remove_at(int parent, const std::string& name, const fs::path& shown) {
  struct stat st{};
  if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return {};
    return failure_at(shown, errno);
  }
  if (!S_ISDIR(st.st_mode)) {
    if (::unlinkat(parent, name.c_str(), 0) != 0 && errno != ENOENT) return failure_at(shown, errno);
    return {};
  }
  // The folder is opened without following a link that may have taken its place since.
  if ((st.st_mode & kOwnerAll) != kOwnerAll &&
      ::fchmodat(parent, name.c_str(), (st.st_mode & 07777) | kOwnerAll, AT_SYMLINK_NOFOLLOW) != 0)
    return failure_at(shown, errno);
  const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return failure_at(shown, errno);
  // `read_names` closes the descriptor it is given, while `fd` is still needed to reach the
  // children.
  const int walk = ::dup(fd);
  if (walk < 0) {
    const int error = errno;
    ::close(fd);
    return failure_at(shown, error);
  }
  auto names = read_names(walk, shown);
  Result<> inside;
  if (!names) inside = names.failure();
  // The names were all collected beforehand, so removal does not disturb a listing in progress.
  // One descriptor stays open per level of nesting, and a failure ends the loop.
  for (std::size_t i = 0; inside && i < names->size(); ++i) inside = remove_at(fd, (*names)[i], shown / (*names)[i]);
  ::close(fd);
  if (!inside) return inside;
  if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) return failure_at(shown, errno);
  return {};
}

}  // namespace

Result<> remove_tree(const fs::path& given) {
  // A trailing slash leaves an empty file name, so "a/b/" is taken as "a/b"; a bare "b" gets "."
  // as its parent.
  const fs::path path = given.has_filename() ? given : given.parent_path();
  const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    // With no parent folder the path itself cannot exist, which counts as removed.
    if (errno == ENOENT) return {};
    return failure_at(parent, errno);
  }
  auto removed = remove_at(fd, path.filename().string(), path);
  ::close(fd);
  return removed;
}

}  // namespace korvane
