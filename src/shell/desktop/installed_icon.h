#pragma once
// Whether the program's icon is installed where the icon theme finds it, told from its files, so
// the window's start does not load the desktop's icon theme (tens of milliseconds) to learn that
// the icon is not installed at all.

#include <filesystem>
#include <string>
#include <vector>

namespace korvane {

// The folders the icon theme searches: the user's and the system's icon and pixmap folders.
std::vector<std::filesystem::path> icon_theme_folders();

// Whether an icon `name` (.png, .svg or .xpm) lies in the hicolor theme of one of `folders`,
// which every theme falls back to and where programs install their icons, or unthemed in one of
// the folders themselves.
bool icon_installed(const std::string& name, const std::vector<std::filesystem::path>& folders);

}  // namespace korvane
