/*
 * Asks the system about paths: realpath gives the canonical form and stat the kind, and a failed
 * call comes back as a failure result or as false.
 */
#include "platform/canonical_path.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <sys/stat.h>

namespace korvane {

Result<std::filesystem::path> canonical_path(const std::filesystem::path& path) {
  // Given a null buffer, realpath allocates the text itself, so it has to be released with free.
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return Result<std::filesystem::path>::failure(std::strerror(errno));
  return std::filesystem::path(resolved.get());
}

bool is_directory_at(const std::filesystem::path& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace korvane
