/*
 * Creates a folder path one level at a time and checks who owns a folder, reporting system
 * failures as text.
 */
#include "platform/private_dir.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

std::optional<std::string> create_private_dirs(const std::filesystem::path& dir) {
  std::filesystem::path built;
  for (const auto& part : dir.lexically_normal()) {
    built /= part;
    if (part.empty()) continue;
    // For /run/x this tries /, /run and /run/x in turn. EEXIST also covers a plain file, so the
    // stat below confirms that the last level is a folder.
    if (mkdir(built.c_str(), 0700) == 0 || errno == EEXIST) continue;
    return std::string(std::strerror(errno));
  }
  struct stat info {};
  if (stat(dir.c_str(), &info) != 0) return std::string(std::strerror(errno));
  if (!S_ISDIR(info.st_mode)) return std::string(std::strerror(ENOTDIR));
  return std::nullopt;
}

std::optional<std::string> check_private_dir(const std::filesystem::path& dir) {
  struct stat info {};
  if (stat(dir.c_str(), &info) != 0) return std::string(std::strerror(errno));
  if (!S_ISDIR(info.st_mode)) return std::string(std::strerror(ENOTDIR));
  if (info.st_uid != geteuid()) return std::string("pertence a outro usuário");
  return std::nullopt;
}

}  // namespace korvane
