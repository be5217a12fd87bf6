#pragma once
// Where a project's worktrees live and how they are named: the canonical project path, its
// short hash, the worktrees folder under the data directory, the time stamp and the slug.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace korvane {

// The canonical form of the path (realpath), or the path unchanged when it cannot be resolved.
std::string canonicalize_or_keep(const std::string& path);

// The first 16 characters of the project hash.
std::string project_hash16(const std::string& project);

// The data directory, `worktrees`, then the short hash of the canonical project.
std::filesystem::path worktrees_dir(const std::filesystem::path& data_dir, const std::string& project);

// MMDD-HHMMSS in UTC, followed by a hyphen and four lower-case hexadecimal digits when a
// suffix is given.
std::string worktree_stamp(std::int64_t unix_secs, std::optional<std::uint16_t> suffix = std::nullopt);

// Lower-case letters and digits (accents dropped) joined by single hyphens, at most 40
// characters; `run` when nothing remains.
std::string worktree_slug(const std::string& text);

// Whether `path` lies under `root` and is not `root` itself, compared component by component;
// false when either holds a `..` component.
bool is_strictly_inside(const std::string& root, const std::string& path);

}  // namespace korvane
