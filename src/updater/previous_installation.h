#pragma once
// The version an update replaced stays beside the installation folder D, as `.<D's name>.previous`,
// with a record `.<D's name>.previous.json` of who installed what, until the new version has
// started: it is the way back when the new version cannot start. While the record is there the
// new version is unconfirmed, and the record also lists each real start of it ("starts"), so that
// a start can tell an earlier one that never confirmed. Whoever changes either holds the
// installation's update lock (update_lock.h), except a start of the new version that records
// itself while the process that installed it waits for its word.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/process_identity.h"
#include "updater/update_lock.h"
#include "util/result.h"

namespace korvane {

// Who installed what: the version that ran the installation (kept as the previous folder), the
// version it put in D, and the real starts of that version so far.
struct InstallRecord {
  std::string installed_by;
  std::string installed;
  std::vector<ProcessIdentity> starts;
};

std::filesystem::path previous_folder(const std::filesystem::path& install_dir);
std::filesystem::path previous_record_file(const std::filesystem::path& install_dir);

// Writes the record beside the previous folder, replacing it whole or not at all.
Result<> write_install_record(const std::filesystem::path& install_dir, const InstallRecord& record);

// The record of the previous version kept beside D; none when the previous folder or its
// record is missing, or the record cannot be read.
std::optional<InstallRecord> previous_installation(const std::filesystem::path& install_dir);

// Adds `start` to the starts of the kept record. Refuses when there is none.
Result<> record_start(const std::filesystem::path& install_dir, const ProcessIdentity& start);

// Removes the previous folder and its record, the record first: a folder without its record
// is a leftover that nothing goes back to; the folder goes whatever its folders' modes. Answers
// the first failure's message.
Result<> discard_previous_installation(const std::filesystem::path& install_dir, const UpdateLock& held);

// Puts the previous version back into D by exchanging the two folders in one step, remembers the
// new version as undone there (undone_versions.h), then discards what was the new version;
// answers the version put back. Refuses, changing nothing,
// when no previous version is kept or the kept folder's korvane-install.json does not name the
// version its record names ("não foi possível restaurar a versão {v}: {why}"); a failed exchange
// leaves both folders as they were.
Result<std::string> restore_previous_installation(const std::filesystem::path& install_dir, const UpdateLock& held);

// What an update left beside D when it wrote its record and then never exchanged the folders
// (killed, or the machine went down, in between), or a roll-back that exchanged them back and
// never discarded: a record whose installed version is not the one in D. Removes that record and
// the folder it kept, and answers the record removed; none when the record names D's version or
// nothing is kept. The caller holds the installation's update lock, so that no update is between
// its record and its exchange.
Result<std::optional<InstallRecord>> discard_unswapped_update(const std::filesystem::path& install_dir,
                                                              const UpdateLock& held);

// The version D's korvane-install.json names; none when it names none.
std::optional<std::string> installed_version(const std::filesystem::path& install_dir);

}  // namespace korvane
