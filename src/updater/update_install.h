#pragma once
// Downloading, verifying and installing an update in place of the installation folder.

#include <optional>
#include <string>

#include "updater/updater_state.h"
#include "util/result.h"

namespace korvane {

// Replaces the installation folder D with the update's package. Refuses before downloading
// when D holds no `korvane-install.json` or its parent cannot be written. The package is
// downloaded beside D, its signature checked before anything is extracted, extracted into a
// sibling folder, synced, and swapped with D in one step; the old folder is then removed. On
// failure D is untouched and nothing is left beside it.
Result<> download_and_install(const Updater& updater, const AvailableUpdate& update);

// Takes the pending update (or checks for one when none is pending) and installs it. Answers
// the version installed, none when there is no update, or an error text: "atualização {v}
// recusada: {why}" (also written to standard error with "[updater] ").
Result<std::optional<std::string>> install_update(const Updater& updater, PendingUpdate& pending);

}  // namespace korvane
