#pragma once
// The versions an update put in the installation folder D and that were undone because they did
// not start there, kept beside D as `.<D's name>.undone.json` ({"versions": [...]}, the latest
// last): the updater does not offer them again, so that one click does not repeat the failure;
// the next different version is offered. packaging/linux/uninstall removes the file by its name.

#include <filesystem>
#include <string>
#include <vector>

#include "updater/update_lock.h"
#include "util/result.h"

namespace korvane {

std::filesystem::path undone_versions_file(const std::filesystem::path& install_dir);

// The versions undone on D; none when the file is missing or cannot be read.
std::vector<std::string> undone_versions(const std::filesystem::path& install_dir);

// Adds `version` to the versions undone on D (keeping the latest 20), replacing the file whole
// or not at all. The caller holds the installation's update lock.
Result<> remember_undone_version(const std::filesystem::path& install_dir, const std::string& version, const UpdateLock& held);

}  // namespace korvane
