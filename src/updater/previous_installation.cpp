#include "updater/previous_installation.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/atomic_write.h"
#include "platform/folder_swap.h"
#include "platform/tree_removal.h"

namespace korvane {

namespace fs = std::filesystem;

fs::path previous_folder(const fs::path& install_dir) {
  return install_dir.parent_path() / ("." + install_dir.filename().string() + ".previous");
}

fs::path previous_record_file(const fs::path& install_dir) {
  return install_dir.parent_path() / ("." + install_dir.filename().string() + ".previous.json");
}

Result<> write_install_record(const fs::path& install_dir, const InstallRecord& record) {
  nlohmann::ordered_json json;
  json["installedBy"] = record.installed_by;
  json["installed"] = record.installed;
  if (auto error = atomic_write_file(previous_record_file(install_dir).string(), json.dump() + "\n")) return Failure{*error};
  return {};
}

std::optional<InstallRecord> previous_installation(const fs::path& install_dir) {
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(previous_folder(install_dir), error))) return std::nullopt;
  std::ifstream in(previous_record_file(install_dir), std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  const auto by = json.find("installedBy");
  const auto installed = json.find("installed");
  if (by == json.end() || !by->is_string() || installed == json.end() || !installed->is_string()) return std::nullopt;
  return InstallRecord{by->get<std::string>(), installed->get<std::string>()};
}

Result<> discard_previous_installation(const fs::path& install_dir) {
  std::error_code error;
  fs::remove(previous_record_file(install_dir), error);
  if (error) return Failure{error.message()};
  return remove_tree(previous_folder(install_dir));
}

Result<> restore_previous_installation(const fs::path& install_dir) {
  if (!previous_installation(install_dir)) return Failure{"nenhuma versão anterior guardada ao lado de " + install_dir.string()};
  if (auto exchanged = exchange_folders(previous_folder(install_dir), install_dir); !exchanged) return exchanged;
  return discard_previous_installation(install_dir);
}

}  // namespace korvane
