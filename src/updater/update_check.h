#pragma once
// Asking the update server whether there is another version, and remembering its answer.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "updater/updater_state.h"
#include "util/result.h"

namespace korvane {

// The endpoint under another server base (every '/' at its end removed): the base followed by
// "/{{target}}/{{arch}}/{{current_version}}?bundle_type={{bundle_type}}".
std::string endpoint_for_base(std::string base);

// The configured endpoint with its placeholders filled (`linux`, the processor architecture,
// the running version, `tar.gz`). Fails with "endpoint de atualização inválido `{}`: {}" when
// that is not a valid URL.
Result<std::string> update_endpoint(const UpdaterConfig& config);

// Reads the server's JSON answer: the update it offers, none when the offered version is the
// running one, or the failure's text.
Result<std::optional<AvailableUpdate>> read_update_manifest(const std::string& body, const std::string& running);

// A process installs only over the version it is: when the installation folder's
// korvane-install.json names another version (another process of this installation has updated
// it), fails with the text that says so and that Korvane is to be opened again.
Result<> check_runs_the_installed_version(const UpdaterConfig& config);

// Asks the server (https only, 30 s) and stores the answer in `pending`, also when there is
// no update. Answers the update found, none (also when the installation folder already holds
// the offered version, or when that version was undone there, undone_versions.h), or the
// failure's text; a failure leaves `pending` as it was. First removes what an interrupted
// installation left beside the installation folder (update_leftovers.h, unswapped_update.h),
// unless an update of it, in this process or another, holds its lock (update_lock.h); then
// refuses, without asking the server, when this process is not the installed version
// (check_runs_the_installed_version).
Result<std::optional<AvailableUpdate>> check_for_update(const Updater& updater, PendingUpdate& pending);

// A check as `UpdateInfo`: {available, version?, notes?} or {available: false, reason}. A
// failure is also written to standard error as "[updater] verificação sem sucesso: {}".
nlohmann::ordered_json run_update_check(const Updater& updater, PendingUpdate& pending);

}  // namespace korvane
