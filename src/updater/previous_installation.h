#pragma once
// The version an update replaced stays beside the installation folder D, as `.<D's name>.previous`,
// with a record `.<D's name>.previous.json` of who installed what, until the new version has
// started: it is the way back when the new version cannot start.

#include <filesystem>
#include <optional>
#include <string>

#include "util/result.h"

namespace korvane {

// Who installed what: the version that ran the installation (kept as the previous folder) and
// the version it put in D.
struct InstallRecord {
  std::string installed_by;
  std::string installed;
};

std::filesystem::path previous_folder(const std::filesystem::path& install_dir);
std::filesystem::path previous_record_file(const std::filesystem::path& install_dir);

// Writes the record beside the previous folder, replacing it whole or not at all.
Result<> write_install_record(const std::filesystem::path& install_dir, const InstallRecord& record);

// The record of the previous version kept beside D; none when the previous folder or its
// record is missing, or the record cannot be read.
std::optional<InstallRecord> previous_installation(const std::filesystem::path& install_dir);

// Removes the previous folder and its record, the record first: a folder without its record
// is a leftover that nothing goes back to; the folder goes whatever its folders' modes. Answers
// the first failure's message.
Result<> discard_previous_installation(const std::filesystem::path& install_dir);

// Puts the previous version back into D by exchanging the two folders in one step, then
// discards what was the new version. Refuses, changing nothing, when no previous version is
// kept; a failed exchange leaves both folders as they were.
Result<> restore_previous_installation(const std::filesystem::path& install_dir);

}  // namespace korvane
