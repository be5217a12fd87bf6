/*
 * Answers the project tree or the entries of one folder, both classified by the matcher that
 * matcher_for_root picks. The tree walk is handed as a callback to the walk runner in `watchers`;
 * a folder listing runs directly, once `dir` has been resolved and checked against the canonical
 * root.
 */
#include "files/file_tree.h"

#include <sys/stat.h>

#include "files/project_paths.h"

namespace korvane {
namespace {

bool is_folder(const std::string& path) {
  struct stat st {};
  return path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string missing(const std::string& root) { return "pasta `" + root + "` não existe"; }

// Compares whole components: "src/.git/hooks" is caught at its second one, while ".github" passes.
// An empty path, the root itself, gives false.
bool has_git_component(std::string_view relative) {
  for (;;) {
    const auto end = relative.find('/');
    if (relative.substr(0, end) == ".git") return true;
    if (end == std::string_view::npos) return false;
    relative.remove_prefix(end + 1);
  }
}

}  // namespace

std::shared_ptr<const IgnoreMatcher> matcher_for_root(Watchers& watchers, const std::string& root) {
  if (auto canonical = canonicalize(root))
    if (auto current = watchers.current_matcher(*canonical)) return current;
  return std::make_shared<const IgnoreMatcher>(build_ignore_matcher(root, watchers.global_excludes()));
}

Result<std::vector<TreeEntry>> project_tree(Watchers& watchers, const std::string& root) {
  if (!is_folder(root)) return Failure{missing(root)};
  auto canonical = canonicalize(root);
  if (!canonical) return Failure{missing(root)};
  return watchers.tree_walks().run(root, *canonical, [&]() -> TreeResult {
    // The folder can vanish before the callback runs or while the matcher is built, so it is
    // tested again after each wait to report a missing folder.
    if (!is_folder(root)) return Failure{missing(root)};
    const auto matcher = matcher_for_root(watchers, root);
    if (!is_folder(root)) return Failure{missing(root)};
    return build_tree_level(root, "", *matcher);
  });
}

Result<std::vector<TreeEntry>> project_folder_listing(Watchers& watchers, const std::string& root, const std::string& dir) {
  auto folder = resolve_dir_in_root(root, dir);
  if (!folder) return folder.failure();
  auto canonical = canonical_root(root);
  if (!canonical) return canonical.failure();
  if (!path_is_within_root(*folder, *canonical)) return Failure{"caminho `" + dir + "` fora do projeto"};
  const std::string relative = relative_to_root(*folder, *canonical);
  if (has_git_component(relative))
    return Failure{"pasta `" + dir + "` não pode ser listada (`.git` fica fora da árvore)"};
  const auto matcher = matcher_for_root(watchers, *canonical);
  auto entries = list_dir_entries(*folder, relative, *matcher);
  if (!entries) return entries;
  for (auto& entry : *entries) {
    // Paths are rebuilt from `dir` as the caller spelled it, not from the resolved folder.
    entry.path = join_path(dir, entry.name);
    entry.children.reset();
  }
  return entries;
}

}  // namespace korvane
