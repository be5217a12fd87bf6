/*
 * Keeps a short list of versions in a JSON file beside the installation folder. Reading is
 * lenient: content without a `versions` array counts as an empty list, and entries that are not
 * strings are skipped. Adding reads the list, changes it and writes it back, so without the lock
 * two writers could lose an entry.
 */
#include "updater/undone_versions.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/atomic_write.h"
#include "platform/regular_file.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMaxFileBytes = 64 * 1024;
constexpr std::size_t kKept = 20;

}  // namespace

fs::path undone_versions_file(const fs::path& install_dir) {
  return install_dir.parent_path() / ("." + install_dir.filename().string() + ".undone.json");
}

std::vector<std::string> undone_versions(const fs::path& install_dir) {
  std::vector<std::string> versions;
  const RegularFileRead read = read_regular_file(undone_versions_file(install_dir).string(), kMaxFileBytes);
  if (!read) return versions;
  // Text that does not parse gives a discarded value, not an exception; it is no object and ends
  // as an empty list.
  const auto json = nlohmann::json::parse(read.bytes, nullptr, false);
  const auto list = json.is_object() ? json.find("versions") : json.end();
  if (list == json.end() || !list->is_array()) return versions;
  for (const auto& entry : *list)
    if (entry.is_string()) versions.push_back(entry.get<std::string>());
  return versions;
}

Result<> remember_undone_version(const fs::path& install_dir, const std::string& version, const UpdateLock&) {
  auto versions = undone_versions(install_dir);
  // Removed first, a version undone again moves to the end and counts as the latest.
  versions.erase(std::remove(versions.begin(), versions.end(), version), versions.end());
  versions.push_back(version);
  if (versions.size() > kKept) versions.erase(versions.begin(), versions.end() - kKept);
  const nlohmann::json json{{"versions", versions}};
  if (auto error = atomic_write_file(undone_versions_file(install_dir).string(), json.dump() + "\n")) return Failure{*error};
  return {};
}

}  // namespace korvane
