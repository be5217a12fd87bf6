/*
 * Writes the new bytes to a temporary file beside the target and renames it into place. A failed
 * write, sync, close or rename throws, and the temporary file's destructor then cleans up. The
 * sync must come before the rename, or after a crash the target's name could lead to content that
 * never reached the disk.
 */
#include "platform/atomic_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace korvane {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(int error) { throw std::system_error(error, std::generic_category()); }

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(errno);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Removes the temporary file unless the rename took it.
struct TemporaryFile {
  std::string path;
  int fd = -1;
  bool renamed = false;
  ~TemporaryFile() {
    if (fd >= 0) ::close(fd);
    if (!renamed && !path.empty()) ::unlink(path.c_str());
  }
};

}  // namespace

void replace_file_content(const fs::path& requested, std::string_view bytes) {
  std::error_code error;
  const fs::path target = fs::is_symlink(requested, error) ? fs::canonical(requested, error) : requested;
  if (error) fail(error.value());

  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;

  TemporaryFile temp;
  temp.path = (target.parent_path() / ("." + target.filename().string() + ".korvane-XXXXXX")).string();
  temp.fd = ::mkostemp(temp.path.data(), O_CLOEXEC);
  if (temp.fd < 0) {
    const int saved = errno;
    // No file was created, so the destructor must find no name to unlink.
    temp.path.clear();
    fail(saved);
  }
  if (exists && ::fchmod(temp.fd, existing.st_mode & 07777) != 0) fail(errno);
  write_all(temp.fd, bytes);
  if (::fsync(temp.fd) != 0) fail(errno);
  // The descriptor is given up before the result is known, so the destructor cannot close the same
  // number twice.
  if (::close(std::exchange(temp.fd, -1)) != 0) fail(errno);
  if (::rename(temp.path.c_str(), target.c_str()) != 0) fail(errno);
  temp.renamed = true;

  // Syncing the folder makes the rename itself last through a crash; a failure here is ignored, as
  // the new content is already in place.
  const int folder = ::open(target.parent_path().empty() ? "." : target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

}  // namespace korvane
