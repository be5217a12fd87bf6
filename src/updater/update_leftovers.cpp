#include "updater/update_leftovers.h"

#include <cctype>
#include <cstdio>
#include <system_error>
#include <vector>

#include "platform/tree_removal.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kUniqueLength = 6;

std::string scratch_prefix(const fs::path& install_dir, const char* kind) {
  return "." + install_dir.filename().string() + "-" + kind + "-";
}

// Whether `name` is `prefix` followed by exactly the six letters or digits mkstemp adds.
bool is_scratch_name(const std::string& name, const std::string& prefix) {
  if (name.size() != prefix.size() + kUniqueLength || name.compare(0, prefix.size(), prefix) != 0) return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

}  // namespace

std::string download_pattern(const fs::path& install_dir) {
  return (install_dir.parent_path() / (scratch_prefix(install_dir, "update") + "XXXXXX")).string();
}

std::string unpacked_pattern(const fs::path& install_dir) {
  return (install_dir.parent_path() / (scratch_prefix(install_dir, "new") + "XXXXXX")).string();
}

void remove_update_leftovers(const fs::path& install_dir) {
  const std::string download = scratch_prefix(install_dir, "update");
  const std::string unpacked = scratch_prefix(install_dir, "new");
  std::vector<fs::path> leftovers;
  std::error_code error;
  for (fs::directory_iterator it(install_dir.parent_path(), error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (is_scratch_name(name, download) || is_scratch_name(name, unpacked)) leftovers.push_back(it->path());
  }
  for (const auto& leftover : leftovers) {
    if (auto removed = remove_tree(leftover); !removed) {
      std::fprintf(stderr, "[updater] sobra de uma atualização interrompida não removida: %s\n", removed.error().c_str());
      std::fflush(stderr);
    }
  }
}

}  // namespace korvane
