/*
 * Finds the data folder from an environment override or the platform's per-user folder. Both
 * public lookups run the same search and differ only in their failure text, while the choice
 * between the two sources depends on its arguments alone.
 */
#include "store/data_dir.h"

#include "platform/environment.h"
#include "platform/user_dirs.h"
#include "util/white_space.h"

namespace korvane {
namespace {

std::optional<std::filesystem::path> lookup() {
  std::optional<std::filesystem::path> platform_dir;
  if (auto base = user_data_home()) platform_dir = *base / kAppIdentifier;
  return choose_data_dir(env_text("KORVANE_DATA_DIR"), platform_dir);
}

}  // namespace

std::optional<std::filesystem::path> choose_data_dir(const std::optional<std::string>& override_text,
                                                     const std::optional<std::filesystem::path>& platform_dir) {
  // An override of "  /srv/k  " gives /srv/k; one of spaces only falls through to the platform
  // folder.
  if (override_text && !is_blank(*override_text))
    return std::filesystem::path(std::string(trim_white_space(*override_text)));
  return platform_dir;
}

Result<std::filesystem::path> data_dir() {
  if (auto dir = lookup()) return *dir;
  return Result<std::filesystem::path>::failure("asset not found: app data dir");
}

Result<std::filesystem::path> data_dir_from_env() {
  if (auto dir = lookup()) return *dir;
  return Result<std::filesystem::path>::failure(
      "diretório de dados indisponível (defina KORVANE_DATA_DIR ou HOME)");
}

}  // namespace korvane
