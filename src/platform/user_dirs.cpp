/*
 * Works out per-user folders from environment variables. A value counts when it starts with '/';
 * an unset, empty or relative one moves on to the next choice.
 */
#include "platform/user_dirs.h"

#include <unistd.h>

#include "platform/environment.h"

namespace korvane {

std::optional<std::filesystem::path> user_data_home() {
  // The base-directory rules ignore a relative XDG_DATA_HOME.
  if (auto xdg = env_var("XDG_DATA_HOME"); xdg && !xdg->empty() && xdg->front() == '/') return std::filesystem::path(*xdg);
  if (auto home = env_var("HOME"); home && !home->empty() && home->front() == '/')
    return std::filesystem::path(*home) / ".local" / "share";
  return std::nullopt;
}

std::filesystem::path user_runtime_dir() {
  if (auto runtime = env_var("XDG_RUNTIME_DIR"); runtime && !runtime->empty() && runtime->front() == '/')
    return std::filesystem::path(*runtime);
  std::error_code ec;
  auto temp = std::filesystem::temp_directory_path(ec);
  if (ec) temp = "/tmp";
  // User 1000 gets "/tmp/korvane-1000" when the temporary folder is /tmp; the number keeps users
  // apart in a shared folder.
  return temp / ("korvane-" + std::to_string(geteuid()));
}

}  // namespace korvane
