#pragma once
// The ignore state of one project and the class of each project path: visible (shown and
// walked), ignored (shown, marked, not walked) or hidden (not shown). Built from the
// ".gitignore" files of the visible folders, ".git/info/exclude" and the user's global
// excludes file, with three fixed exceptions: ".spec" is always visible, ".git" always hidden,
// and without any ".gitignore" the folders "node_modules" and ".git" are hidden.
// A matcher never changes once built and may be queried from several threads at once.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "files/ignore_rules.h"

namespace korvane {

enum class TreeClass { Visible, Ignored, Hidden };

class IgnoreMatcher {
 public:
  // The project root exactly as the caller passed it to the build.
  const std::string& root() const { return root_; }
  // Whether a visited folder held a ".gitignore" that is a regular file.
  bool has_gitignore() const { return has_gitignore_; }
  // The rules of each folder's ".gitignore", by project-relative folder ("" for the root).
  const std::map<std::string, IgnoreRules, std::less<>>& nested_rules() const { return nested_; }

  // The class of the project-relative path `relative` (names joined with "/").
  TreeClass classify(std::string_view relative, bool is_folder) const;

  // The same as `classify` for an entry whose parent folder is known to be visible (the tree
  // walk enters only visible folders), without checking the ancestors again.
  TreeClass classify_in_visible_folder(std::string_view relative, bool is_folder) const;

 private:
  friend IgnoreMatcher build_ignore_matcher(const std::string& root, const std::optional<std::string>& global_excludes);

  TreeClass per_path_class(std::string_view relative, bool is_folder) const;

  std::string root_;
  std::optional<IgnoreRules> exclude_;
  std::optional<IgnoreRules> global_;
  std::map<std::string, IgnoreRules, std::less<>> nested_;
  bool has_gitignore_ = false;
};

// Builds the matcher of the project at `root`, reading the ".gitignore" of every visible
// folder (folders "node_modules" last). Unreadable files and folders are skipped; it never
// fails. Links to folders are never walked.
IgnoreMatcher build_ignore_matcher(const std::string& root, const std::optional<std::string>& global_excludes);

// The class of `relative` in the project of `matcher`.
inline TreeClass classify_tree_path(const IgnoreMatcher& matcher, std::string_view relative, bool is_folder) {
  return matcher.classify(relative, is_folder);
}

}  // namespace korvane
