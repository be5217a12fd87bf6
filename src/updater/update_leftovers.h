#pragma once
// The temporary folders an update works in beside the installation folder D, and removing the
// ones an interrupted update left there. Each is named `.<D's name>-scratch-XXXXXX` (XXXXXX: six
// letters or digits) and holds, made first of all, the mark: the file `korvane-update-scratch`
// with the text "Pasta temporária de uma atualização do Korvane\n". A folder is the updater's
// own only by its name and that mark together, never by its name alone; packaging/linux/uninstall
// recognises the same mark.

#include <filesystem>

#include "updater/update_lock.h"
#include "util/result.h"

namespace korvane {

// Makes a new temporary folder (mode 0700) beside `install_dir` and marks it; the caller holds
// the installation's update lock.
Result<std::filesystem::path> make_update_scratch(const std::filesystem::path& install_dir, const UpdateLock& held);

// Removes, whatever their folders' modes, the updater's temporary folders beside `install_dir`:
// every folder of that name that holds the mark as a regular file with exactly its text. Nothing
// else is looked at or touched: a file or folder with that name and no mark, or with another
// text in it, is not the updater's. The caller holds the installation's update lock, so no
// update under way is using them. What cannot be removed stays, written to standard error with
// "[updater] ".
void remove_update_leftovers(const std::filesystem::path& install_dir, const UpdateLock& held);

}  // namespace korvane
