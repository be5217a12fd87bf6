#pragma once
// Downloading, verifying and installing an update in place of the installation folder.

#include <optional>
#include <string>

#include "updater/updater_state.h"
#include "util/result.h"

namespace korvane {

// Replaces the installation folder D with the update's package and keeps the old version
// beside it (see previous_installation.h); answers the installation's update lock, which the
// caller holds until the new version has confirmed itself or been undone. Refuses before
// downloading when D holds no `korvane-install.json`, its parent cannot be written, another
// update of D is under way (update_lock.h), a version another process installed in D has not yet
// confirmed itself, D holds another version than this process's (another process updated it:
// the version kept as the way back is always one that ran in D), D already holds the offered
// version, or D's file system cannot exchange two folders in one step. A record left by an update
// that never exchanged the folders is cleared first (unswapped_update.h). The package is
// downloaded into a marked temporary folder beside D
// (update_leftovers.h) and its signature checked before anything is extracted; its trusted
// comment must be exactly the release comment of the offered version for this machine. It is
// extracted there, where its korvane-install.json must name that version too and its programs
// must show that they start on this machine, the program's self-check naming that version as
// well (program_start_check.h), synced, and exchanged with D in one step; the old version stays
// as `.<D's name>.previous`. On failure D is untouched and nothing is left beside it. Leftovers
// of an interrupted installation beside D are removed first.
Result<UpdateLock> download_and_install(const Updater& updater, const AvailableUpdate& update);

// Takes the pending update (or checks for one when none is pending) and installs it. Answers
// the version installed, none when there is no update, or an error text: "atualização {v}
// recusada: {why}" (also written to standard error with "[updater] "). The installation's
// update lock stays with `updater` (Updater::release_update_lock).
Result<std::optional<std::string>> install_update(const Updater& updater, PendingUpdate& pending);

}  // namespace korvane
