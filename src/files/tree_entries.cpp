/*
 * Lists project folders as classified, sorted entries and renders them as JSON. One level comes
 * from `list_level`; the full walk calls it per folder and descends into the entries marked
 * `walk_into`. Names exist in two forms: raw bytes for file system access and matching, and
 * repaired text for what is shown. A finished tree can have its paths moved to another spelling of
 * the root.
 */
#include "files/tree_entries.h"

#include <algorithm>

#include "files/project_paths.h"
#include "util/json_writer.h"
#include "util/utf8.h"

namespace korvane {
namespace {

std::string as_text(std::string_view bytes) { return is_valid_utf8(bytes) ? std::string(bytes) : repair_utf8(bytes); }

// Recurses through `children`, so an entered but empty folder yields an empty array, while a
// folder that was not entered has no `children` key.
void append_entries(JsonWriter& out, const std::vector<TreeEntry>& entries) {
  out.begin_array();
  for (const auto& entry : entries) {
    out.begin_object();
    out.key("name").string(entry.name);
    out.key("path").string(entry.path);
    out.key("kind").string(entry.is_folder ? "dir" : "file");
    if (entry.children) append_entries(out.key("children"), *entry.children);
    if (entry.ignored) out.key("ignored").boolean(true);
    out.end_object();
  }
  out.end_array();
}

// An empty `folder` stands for the project root, so its entries get "src" and not "/src".
std::string join_relative(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string joined = folder;
  joined += '/';
  joined += name;
  return joined;
}

// Whether `path` starts with `root`, component by component; answers the rest after it.
std::optional<std::string_view> remainder_after(std::string_view path, std::string_view root) {
  while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
  if (path.substr(0, root.size()) != root) return std::nullopt;
  std::string_view rest = path.substr(root.size());
  // Rejects a match that ends inside a component: "/a/b" is a text prefix of "/a/bc", but the rest
  // "c" does not start with a slash. The root "/" is exempt because its own slash was consumed by
  // the prefix.
  if (!rest.empty() && rest.front() != '/' && root != "/") return std::nullopt;
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  return rest;
}


// One folder's entries, with the raw (byte) names of the entries kept beside them so that the
// walk can enter folders whose names are not valid UTF-8.
Result<std::vector<TreeEntry>> list_level(const std::string& folder, const std::string& relative,
                                            const IgnoreMatcher& matcher, std::vector<std::string>* raw_names) {
  auto read = read_dir_entries(folder);
  if (!read) return Failure{"não foi possível listar `" + as_text(folder) + "`: " + read.error()};
  // The folder's own class is the same for the whole level, so it is worked out once and then
  // decides which matcher call the entries get.
  const bool parent_visible = matcher.classify(relative, true) == TreeClass::Visible;
  struct Listed {
    TreeEntry entry;
    std::string raw_name;
  };
  std::vector<Listed> folders, files;
  for (auto& raw : *read) {
    const std::string child = join_relative(relative, raw.name);
    const TreeClass cls = parent_visible ? matcher.classify_in_visible_folder(child, raw.is_folder)
                                         : matcher.classify(child, raw.is_folder);
    if (cls == TreeClass::Hidden) continue;
    Listed listed;
    listed.entry.name = as_text(raw.name);
    listed.entry.path = as_text(join_path(folder, raw.name));
    listed.entry.is_folder = raw.is_folder;
    listed.entry.ignored = cls == TreeClass::Ignored;
    // An ignored folder is listed but not entered; only a visible one is.
    listed.entry.walk_into = raw.is_folder && cls == TreeClass::Visible;
    // The raw name is moved last because the child path, the shown name and the full path above
    // are all built from it.
    listed.raw_name = std::move(raw.name);
    (raw.is_folder ? folders : files).push_back(std::move(listed));
  }
  // Compares the repaired names byte by byte, so "Z" comes before "a". Two different raw names can
  // repair to the same text; the stable sort then keeps them in the order they were read.
  auto by_name = [](const Listed& a, const Listed& b) { return a.entry.name < b.entry.name; };
  std::stable_sort(folders.begin(), folders.end(), by_name);
  std::stable_sort(files.begin(), files.end(), by_name);
  std::vector<TreeEntry> entries;
  entries.reserve(folders.size() + files.size());
  for (auto* group : {&folders, &files}) {
    for (auto& listed : *group) {
      // Entry and raw name are appended in the same step, which keeps index i of both lists on the
      // same folder entry.
      entries.push_back(std::move(listed.entry));
      if (raw_names) raw_names->push_back(std::move(listed.raw_name));
    }
  }
  return entries;
}

}  // namespace

Result<std::vector<TreeEntry>> list_dir_entries(const std::string& folder, const std::string& relative,
                                                  const IgnoreMatcher& matcher) {
  return list_level(folder, relative, matcher, nullptr);
}

Result<std::vector<TreeEntry>> build_tree_level(const std::string& folder, const std::string& relative,
                                                  const IgnoreMatcher& matcher) {
  std::vector<std::string> raw_names;
  auto level = list_level(folder, relative, matcher, &raw_names);
  if (!level) return level;
  for (std::size_t i = 0; i < level->size(); ++i) {
    auto& entry = (*level)[i];
    if (!entry.walk_into) continue;
    // Descends with the raw name, since a repaired name would not exist on disk. The relative path
    // grows in step with the real one so the matcher sees the project path.
    auto children = build_tree_level(join_path(folder, raw_names[i]), join_relative(relative, raw_names[i]), matcher);
    if (!children) return children;
    entry.children = std::move(*children);
  }
  return level;
}

std::string tree_json(const std::vector<TreeEntry>& entries) {
  JsonWriter out;
  append_entries(out, entries);
  return out.take();
}

void rebase_tree_paths(std::vector<TreeEntry>& entries, std::string_view walker_root, std::string_view caller_root) {
  for (auto& entry : entries) {
    // With walker root "/p" and caller root "/link", "/p/src/a" leaves "src/a", which is joined to
    // "/link". A path outside the walker's root stays unchanged.
    if (auto rest = remainder_after(entry.path, walker_root))
      entry.path = rest->empty() ? std::string(caller_root) : join_path(caller_root, *rest);
    if (entry.children) rebase_tree_paths(*entry.children, walker_root, caller_root);
  }
}

}  // namespace korvane
