#pragma once
// Which paths a workspace command may touch: the lexical check, canonical roots, folders and
// items resolved inside a project root, and folder reads that tell real folders from links.
// Paths are byte texts; canonical means resolved by the operating system (every link
// followed). Canonical paths are compared component by component.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace korvane {

// One entry of a folder, in the folder's own order. Only a real folder (not a link to one)
// has `is_folder` set.
struct DirEntry {
  std::string name;
  bool is_folder = false;
};

// Nothing when `path` is absolute and has no ".." component (nor a zero byte); otherwise
// "caminho `{path}` fora do projeto". Never touches the disk.
std::optional<std::string> check_path_lexical(std::string_view path);

// The canonical form of `path`, or the operating system's message for the failure.
Result<std::string> canonicalize(std::string_view path);

// The canonical project root. Refuses what the lexical check refuses and roots that cannot be
// resolved ("raiz `{}` inacessível: {}").
Result<std::string> canonical_root(std::string_view root);

// The canonical folder `dir`, which must lie inside the project `root` (the root itself
// counts) and be a folder.
Result<std::string> resolve_dir_in_root(std::string_view root, std::string_view dir);

// The item `path` with its parent folder made canonical and its last name kept, so a link
// resolves to the link itself. Refuses the project root and anything outside it.
Result<std::string> resolve_item_in_root(std::string_view root, std::string_view path);

// The canonical path of a regular file (links followed); refuses folders and what cannot be
// resolved.
Result<std::string> canonical_file(std::string_view path);

// Every entry of `folder` (not "." and ".."), or the system's message of the first failure.
Result<std::vector<DirEntry>> read_dir_entries(const std::string& folder);

// Whether the canonical `path` is `root` or lies beneath it, component by component.
bool path_is_within_root(std::string_view path, std::string_view root);

// `path` relative to `root` ("" for the root itself, names joined with "/"); `path` must be
// within `root`.
std::string relative_to_root(std::string_view path, std::string_view root);

// `base` and `name` joined with one "/" (none added when `base` already ends with one).
std::string join_path(std::string_view base, std::string_view name);

// The system's message for an error number, as the error texts show it.
std::string system_message(int error_number);

}  // namespace korvane
