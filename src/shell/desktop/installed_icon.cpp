/*
 * Looks for an icon by testing file names on disk. One function lists the candidate folders, the
 * user's before the system's; the other tries each folder itself and then the `apps` folder of
 * every entry in its hicolor theme, stopping at the first hit.
 */
#include "shell/desktop/installed_icon.h"

#include <glib.h>

#include <system_error>

namespace korvane {

std::vector<std::filesystem::path> icon_theme_folders() {
  std::vector<std::filesystem::path> folders{std::filesystem::path(g_get_user_data_dir()) / "icons",
                                             std::filesystem::path(g_get_home_dir()) / ".icons"};
  for (const gchar* const* dir = g_get_system_data_dirs(); *dir != nullptr; ++dir) {
    folders.push_back(std::filesystem::path(*dir) / "icons");
    folders.push_back(std::filesystem::path(*dir) / "pixmaps");
  }
  return folders;
}

bool icon_installed(const std::string& name, const std::vector<std::filesystem::path>& folders) {
  const auto holds_icon = [&](const std::filesystem::path& folder) {
    std::error_code error;
    for (const char* extension : {".png", ".svg", ".xpm"})
      if (std::filesystem::is_regular_file(folder / (name + extension), error)) return true;
    return false;
  };
  for (const auto& folder : folders) {
    if (holds_icon(folder)) return true;
    std::error_code error;
    std::filesystem::directory_iterator size(folder / "hicolor", error), end;
    // A missing or unreadable hicolor folder sets `error`, which skips the loop and moves on to
    // the next folder instead of throwing.
    for (; !error && size != end; size.increment(error))
      if (holds_icon(size->path() / "apps")) return true;
  }
  return false;
}

}  // namespace korvane
