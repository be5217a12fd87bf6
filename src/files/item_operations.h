#pragma once
// Creating, renaming and deleting the items of a project, each confined to the project root by
// the path rules: creation only inside a folder of the project, rename only within the item's
// own folder, neither rename nor delete on the root itself.

#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace korvane {

// Nothing when `name` is a valid item name (not empty, no "/" or "\", no control character,
// not "." or ".."), else the error text. Names are taken as given, never trimmed.
std::optional<std::string> validate_item_name(std::string_view name);

// Creates the new empty file `name` in the folder `parent` of the project `root`; never
// truncates an existing item. Answers `parent` joined with `name`.
Result<std::string> create_file_in_project(std::string_view root, std::string_view parent, std::string_view name);

// Creates the folder `name` (not its parents) in `parent`; answers `parent` joined with `name`.
Result<std::string> create_folder_in_project(std::string_view root, std::string_view parent, std::string_view name);

// Renames the item `path` within its folder to `new_name`; never replaces an existing item.
// Answers `path` with its last name replaced.
Result<std::string> rename_in_project(std::string_view root, std::string_view path, std::string_view new_name);

// Deletes the item `path`: a real folder with everything in it, anything else (a link of any
// kind included) alone. Never follows a link, also not one swapped in during the removal.
std::optional<std::string> delete_in_project(std::string_view root, std::string_view path);

// Removes the absolute `path` the same way, without a project root: a real folder with everything
// in it, anything else alone, never following a link. Answers the system's text on failure.
std::optional<std::string> remove_item_no_follow(const std::string& path);

}  // namespace korvane
