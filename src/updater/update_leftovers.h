#pragma once
// The temporary places an installation makes beside the installation folder D, and removing
// the ones an interrupted installation left there: the download `.<D's name>-update-XXXXXX`
// and the unpacked version `.<D's name>-new-XXXXXX` (XXXXXX: six letters or digits).

#include <filesystem>
#include <string>

namespace korvane {

// The mkstemp/mkdtemp patterns of the download and of the unpacked version beside `install_dir`.
std::string download_pattern(const std::filesystem::path& install_dir);
std::string unpacked_pattern(const std::filesystem::path& install_dir);

// Removes, whatever their folders' modes, every file or folder beside `install_dir` whose name
// is exactly one of those two forms; nothing else is looked at or touched. Call only while no
// installation of this process is under way. What cannot be removed stays, written to standard
// error with "[updater] ".
void remove_update_leftovers(const std::filesystem::path& install_dir);

}  // namespace korvane
