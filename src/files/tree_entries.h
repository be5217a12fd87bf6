#pragma once
// The file tree as the interface shows it: each folder's entries classified by the ignore
// rules, hidden ones dropped, ignored ones marked, folders before files in byte order of
// their names, visible folders walked to the end.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/ignore_matcher.h"
#include "util/result.h"

namespace korvane {

struct TreeEntry {
  std::string name;  // the entry's name as text (invalid UTF-8 replaced)
  std::string path;  // the listed folder's text joined with the name
  bool is_folder = false;  // a real folder; links to folders are files
  bool ignored = false;
  bool walk_into = false;  // a visible folder; never leaves the backend
  std::optional<std::vector<TreeEntry>> children;  // for folders the walk entered
};

// The JSON text of a list of entries: `name`, `path`, `kind` ("dir"/"file"), then `children`
// when present and `ignored` only when true.
std::string tree_json(const std::vector<TreeEntry>& entries);

// The classified, ordered entries of the folder `folder` whose project-relative path is
// `relative`. Fails with "não foi possível listar `{folder}`: {}".
Result<std::vector<TreeEntry>> list_dir_entries(const std::string& folder, const std::string& relative,
                                                  const IgnoreMatcher& matcher);

// `list_dir_entries` with every visible folder walked to the end; the first error anywhere
// fails the whole walk.
Result<std::vector<TreeEntry>> build_tree_level(const std::string& folder, const std::string& relative,
                                                  const IgnoreMatcher& matcher);

// Rewrites the paths of a copied tree from the walker's root text to the caller's.
void rebase_tree_paths(std::vector<TreeEntry>& entries, std::string_view walker_root, std::string_view caller_root);

}  // namespace korvane
