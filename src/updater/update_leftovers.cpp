/*
 * Makes and sweeps the scratch folders of an update, both through one name prefix built from the
 * installation folder's name. Creation makes the folder and then writes its mark; the sweep
 * accepts a folder only when name and mark both match, so one whose mark is missing or cut short
 * stays where it is. The UpdateLock parameters are not read: they make the caller show that it
 * holds a lock.
 */
#include "updater/update_leftovers.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/regular_file.h"
#include "platform/tree_removal.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kUniqueLength = 6;
constexpr const char* kMarkName = "korvane-update-scratch";
constexpr std::string_view kMarkText = "Pasta temporária de uma atualização do Korvane\n";

std::string scratch_prefix(const fs::path& install_dir) { return "." + install_dir.filename().string() + "-scratch-"; }

// Whether `name` is `prefix` followed by exactly the six letters or digits mkdtemp adds.
bool is_scratch_name(const std::string& name, const std::string& prefix) {
  // The size check leaves exactly six characters for the loop: for a folder `app`,
  // `.app-scratch-a1B2c3` passes and `.app-scratch-a1B2c3d` does not.
  if (name.size() != prefix.size() + kUniqueLength || name.compare(0, prefix.size(), prefix) != 0) return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

bool is_marked_scratch(const fs::path& folder) {
  std::error_code error;
  // symlink_status does not follow links, so a link to a marked folder is refused.
  if (!fs::is_directory(fs::symlink_status(folder, error))) return false;
  const fs::path mark = folder / kMarkName;
  if (!fs::is_regular_file(fs::symlink_status(mark, error))) return false;
  const RegularFileRead read = read_regular_file(mark.string(), kMarkText.size());
  return read && read.bytes == kMarkText;
}

}  // namespace

Result<fs::path> make_update_scratch(const fs::path& install_dir, const UpdateLock&) {
  std::string pattern = (install_dir.parent_path() / (scratch_prefix(install_dir) + "XXXXXX")).string();
  // mkdtemp replaces the X's in place, so `pattern` holds the real path afterwards.
  if (::mkdtemp(pattern.data()) == nullptr)
    return Failure{"não foi possível criar a pasta temporária da atualização: " + std::generic_category().message(errno)};
  const fs::path folder(pattern);
  std::ofstream mark(folder / kMarkName, std::ios::binary);
  mark << kMarkText;
  // Closing flushes the buffered text, so a write that fails only then still shows in the stream
  // state tested next.
  mark.close();
  if (!mark) {
    (void)remove_tree(folder);
    return Failure{"não foi possível marcar a pasta temporária da atualização " + folder.string()};
  }
  return folder;
}

void remove_update_leftovers(const fs::path& install_dir, const UpdateLock&) {
  const std::string prefix = scratch_prefix(install_dir);
  // Matches are collected before any is removed, so the folder being walked does not change under
  // the iterator.
  std::vector<fs::path> leftovers;
  std::error_code error;
  for (fs::directory_iterator it(install_dir.parent_path(), error), end; !error && it != end; it.increment(error)) {
    if (is_scratch_name(it->path().filename().string(), prefix) && is_marked_scratch(it->path()))
      leftovers.push_back(it->path());
  }
  for (const auto& leftover : leftovers) {
    if (auto removed = remove_tree(leftover); !removed) {
      std::fprintf(stderr, "[updater] sobra de uma atualização interrompida não removida: %s\n", removed.error().c_str());
      std::fflush(stderr);
    }
  }
}

}  // namespace korvane
