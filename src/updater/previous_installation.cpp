/*
 * Keeps the way back from an update: a hidden sibling folder with the replaced version and a JSON
 * record naming both versions and the starts of the new one. previous_installation is the common
 * gate, since recording a start, restoring and clearing leftovers all begin by reading the record
 * through it. Restoring exchanges the folders first and only then tidies up, so the record
 * outlives the exchange. Comparing the record with the version named inside a folder shows on
 * which side of an exchange an update stopped.
 */
#include "updater/previous_installation.h"

#include <cstdio>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/atomic_write.h"
#include "platform/folder_swap.h"
#include "platform/regular_file.h"
#include "platform/tree_removal.h"
#include "updater/undone_versions.h"

namespace korvane {

namespace fs = std::filesystem;

namespace {

// Applies to the install record and to korvane-install.json alike, as both are read through
// read_json.
constexpr std::uint64_t kMaxRecordBytes = 64 * 1024;

nlohmann::json read_json(const fs::path& file) {
  const RegularFileRead read = read_regular_file(file.string(), kMaxRecordBytes);
  // Parsing without exceptions turns malformed text into a discarded value, and a failed read
  // gives null. Neither is an object, so text_field answers none for both.
  return read ? nlohmann::json::parse(read.bytes, nullptr, false) : nlohmann::json();
}

std::optional<std::string> text_field(const nlohmann::json& json, const char* key) {
  const auto found = json.is_object() ? json.find(key) : json.end();
  if (found == json.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// The starts a record lists; an entry that is not a start is skipped.
std::vector<ProcessIdentity> read_starts(const nlohmann::json& json) {
  std::vector<ProcessIdentity> starts;
  // Needs a JSON object; previous_installation ensures that by finding both version fields first.
  const auto list = json.find("starts");
  if (list == json.end() || !list->is_array()) return starts;
  for (const auto& entry : *list) {
    // The types are tested before the get calls below, which would throw on a mismatch. A missing
    // field reads as null and a negative startedAt is not unsigned, so either skips the entry.
    if (!entry.is_object() || !entry.value("pid", nlohmann::json()).is_number_integer() ||
        !entry.value("startedAt", nlohmann::json()).is_number_unsigned() || !entry.value("boot", nlohmann::json()).is_string())
      continue;
    starts.push_back(ProcessIdentity{entry["pid"].get<std::int64_t>(), entry["startedAt"].get<std::uint64_t>(),
                                     entry["boot"].get<std::string>()});
  }
  return starts;
}

}  // namespace

fs::path previous_folder(const fs::path& install_dir) {
  // /opt/korvane gives /opt/.korvane.previous. The path must end in the folder's name, as a
  // trailing separator would leave filename() empty.
  return install_dir.parent_path() / ("." + install_dir.filename().string() + ".previous");
}

fs::path previous_record_file(const fs::path& install_dir) {
  return install_dir.parent_path() / ("." + install_dir.filename().string() + ".previous.json");
}

Result<> write_install_record(const fs::path& install_dir, const InstallRecord& record) {
  nlohmann::ordered_json json;
  json["installedBy"] = record.installed_by;
  json["installed"] = record.installed;
  // With no starts the key is left out altogether, which read_starts takes as an empty list.
  for (const auto& start : record.starts)
    json["starts"].push_back({{"pid", start.pid}, {"startedAt", start.started}, {"boot", start.boot}});
  if (auto error = atomic_write_file(previous_record_file(install_dir).string(), json.dump() + "\n")) return Failure{*error};
  return {};
}

std::optional<InstallRecord> previous_installation(const fs::path& install_dir) {
  std::error_code error;
  // symlink_status does not follow links, so a symbolic link in the folder's place counts as no
  // previous version.
  if (!fs::is_directory(fs::symlink_status(previous_folder(install_dir), error))) return std::nullopt;
  const auto json = read_json(previous_record_file(install_dir));
  const auto by = text_field(json, "installedBy");
  const auto installed = text_field(json, "installed");
  if (!by || !installed) return std::nullopt;
  return InstallRecord{*by, *installed, read_starts(json)};
}

Result<> record_start(const fs::path& install_dir, const ProcessIdentity& start) {
  auto record = previous_installation(install_dir);
  if (!record) return Failure{"nenhuma atualização aguarda confirmação ao lado de " + install_dir.string()};
  // The whole record is rewritten from what was read, so entries that read_starts skipped
  // disappear from the file here.
  record->starts.push_back(start);
  return write_install_record(install_dir, *record);
}

Result<> discard_previous_installation(const fs::path& install_dir, const UpdateLock&) {
  std::error_code error;
  // Removing a file that does not exist is no error, so a call repeated after the record went
  // still gets to the folder.
  fs::remove(previous_record_file(install_dir), error);
  if (error) return Failure{error.message()};
  return remove_tree(previous_folder(install_dir));
}

Result<std::string> restore_previous_installation(const fs::path& install_dir, const UpdateLock& held) {
  const auto record = previous_installation(install_dir);
  if (!record) return Failure{"não foi possível restaurar a versão anterior: nenhuma versão anterior guardada ao lado de " +
                              install_dir.string()};
  const std::string refused = "não foi possível restaurar a versão " + record->installed_by + ": ";
  const auto kept = installed_version(previous_folder(install_dir));
  // If the record says 1.4.0 installed 1.5.0, the kept folder must name 1.4.0. After an exchange
  // it would name 1.5.0, and a second restore is refused instead of bringing that version back.
  if (kept != record->installed_by)
    return Failure{refused + "a pasta guardada " + previous_folder(install_dir).string() +
                   (kept ? " é da versão " + *kept : " não diz sua versão")};
  // From here on the two paths have swapped contents: D holds the old version and the previous
  // folder the one being undone. Later failures are therefore only logged, since the restore
  // itself has succeeded.
  if (auto exchanged = exchange_folders(previous_folder(install_dir), install_dir); !exchanged)
    return Failure{refused + exchanged.error()};
  // The version is back in D: the one that did not start is not offered again, and what stays of
  // it is a leftover.
  if (auto remembered = remember_undone_version(install_dir, record->installed, held); !remembered) {
    std::fprintf(stderr, "[updater] a versão desfeita %s não foi registrada: %s\n", record->installed.c_str(),
                 remembered.error().c_str());
    std::fflush(stderr);
  }
  // If the record cannot be removed, it still names a version that is no longer in D, which
  // discard_unswapped_update recognises later.
  if (auto discarded = discard_previous_installation(install_dir, held); !discarded) {
    std::fprintf(stderr, "[updater] a versão %s não foi removida: %s\n", record->installed.c_str(), discarded.error().c_str());
    std::fflush(stderr);
  }
  return record->installed_by;
}

Result<std::optional<InstallRecord>> discard_unswapped_update(const fs::path& install_dir, const UpdateLock& held) {
  auto record = previous_installation(install_dir);
  // With a record of 1.4.0 installing 1.5.0, a D that names 1.5.0 was exchanged and keeps its way
  // back; a D that still names 1.4.0 was not, so record and folder go.
  if (!record || record->installed == installed_version(install_dir)) return std::optional<InstallRecord>();
  if (auto discarded = discard_previous_installation(install_dir, held); !discarded) return discarded.failure();
  return record;
}

std::optional<std::string> installed_version(const fs::path& install_dir) {
  // Works on any installation folder, so restore_previous_installation can ask it about the kept
  // one too.
  return text_field(read_json(install_dir / "korvane-install.json"), "version");
}

}  // namespace korvane
