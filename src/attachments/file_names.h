#pragma once
// Safe file names for files the program writes from names it was given: the name of a pasted
// image, names made unique within a folder, and a name held inside its folder. Shared with
// the Trello card plan.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace korvane {

// The PNG name of a pasted image: the stem of the suggested name's last component with
// ".png"; "print.png" when the stem is blank, "." or "..".
std::string paste_file_name(const std::optional<std::string>& suggested);

// A name safe to create in a folder: the last component of `name` with ':' and control
// characters replaced by '_' ("attachment-" and the letters and digits of `fallback_id` when
// nothing usable is left), then "stem (n).ext" from n = 2 while taken. Adds it to `taken`.
std::string sanitize_file_name(std::string_view name, std::string_view fallback_id, std::set<std::string>& taken);

// `folder` (canonicalised) joined with `name` when `name` is one normal component and the
// result stays inside the folder; none otherwise, or when the folder cannot be resolved.
std::optional<std::filesystem::path> path_within(const std::filesystem::path& folder, std::string_view name);

}  // namespace korvane
