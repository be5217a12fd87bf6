#pragma once
// Clearing what an update that never exchanged the folders left beside the installation folder:
// a record naming a version D does not hold (previous_installation.h). Left there, it would stand
// for a new version awaiting its word, and refuse every later update.

#include <filesystem>
#include <optional>
#include <string>

#include "updater/update_lock.h"

namespace korvane {

// Under `held`: removes such a record with the folder it kept. Answers the line that says what
// was done or why it could not be, none when there was nothing to clear.
std::optional<std::string> clear_unswapped_update(const std::filesystem::path& install_dir, const UpdateLock& held);

// The same, taking the installation's update lock for it when there is something to clear; an
// update under way holds that lock, is between its record and its exchange, and is left alone.
std::optional<std::string> clear_unswapped_update(const std::filesystem::path& install_dir);

}  // namespace korvane
