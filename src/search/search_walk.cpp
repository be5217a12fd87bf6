#include "search/search_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "files/ignore_rules.h"
#include "files/project_paths.h"

namespace korvane {
namespace {

enum class EntryKind { Folder, File, Link, Other };

struct Entry {
  std::string name;
  EntryKind kind;
};

EntryKind kind_of(const std::string& path, unsigned char type) {
  switch (type) {
    case DT_DIR: return EntryKind::Folder;
    case DT_REG: return EntryKind::File;
    case DT_LNK: return EntryKind::Link;
    case DT_UNKNOWN: break;
    default: return EntryKind::Other;
  }
  struct stat st{};
  if (lstat(path.c_str(), &st) != 0) return EntryKind::Other;
  if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
  if (S_ISREG(st.st_mode)) return EntryKind::File;
  if (S_ISLNK(st.st_mode)) return EntryKind::Link;
  return EntryKind::Other;
}

bool skipped_name(const std::string& name) { return name == ".git" || name == "node_modules"; }

// A folder's entries in byte order of their names; nothing when it cannot be read.
std::vector<Entry> sorted_entries(const std::string& folder) {
  std::vector<Entry> entries;
  struct CloseDir {
    void operator()(DIR* d) const { closedir(d); }
  };
  std::unique_ptr<DIR, CloseDir> dir(opendir(folder.c_str()));
  if (!dir) return entries;
  while (dirent* item = readdir(dir.get())) {
    const std::string name = item->d_name;
    if (name == "." || name == ".." || skipped_name(name)) continue;
    entries.push_back({name, kind_of(join_path(folder, name), item->d_type)});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
}

// The ".gitignore" rules in force: each with the relative path of its folder, outermost first.
struct Layer {
  std::string folder;
  IgnoreRules rules;
};

class Walk {
 public:
  Walk(const std::string& root, const std::function<bool(const std::string&, const std::string&)>& visit)
      : root_(root), visit_(visit) {}

  void run() { walk_folder(root_, ""); }

 private:
  // Nearest ".gitignore" first; a whitelist or an ignore there decides.
  bool ignored(const std::string& relative, bool is_folder) const {
    for (auto layer = layers_.rbegin(); layer != layers_.rend(); ++layer) {
      const std::string_view below =
          layer->folder.empty() ? std::string_view(relative) : std::string_view(relative).substr(layer->folder.size() + 1);
      switch (layer->rules.match(below, is_folder)) {
        case IgnoreVerdict::Ignore: return true;
        case IgnoreVerdict::Whitelist: return false;
        case IgnoreVerdict::NoMatch: break;
      }
    }
    return false;
  }

  // Answers false once the visitor asked to stop.
  bool walk_folder(const std::string& folder, const std::string& relative) {
    auto rules = IgnoreRules::load(join_path(folder, ".gitignore"));
    if (rules) layers_.push_back({relative, std::move(*rules)});
    bool going = true;
    for (const auto& entry : sorted_entries(folder)) {
      const std::string path = join_path(folder, entry.name);
      const std::string entry_relative = relative.empty() ? entry.name : relative + "/" + entry.name;
      if (ignored(entry_relative, entry.kind == EntryKind::Folder)) continue;
      if (entry.kind == EntryKind::Folder) going = walk_folder(path, entry_relative);
      else if (entry.kind == EntryKind::File) going = visit_(entry_relative, path);
      else if (entry.kind == EntryKind::Link) going = visit_link(entry_relative, path);
      if (!going) break;
    }
    if (rules) layers_.pop_back();
    return going;
  }

  bool visit_link(const std::string& relative, const std::string& path) {
    auto target = canonicalize(path);
    if (!target || !path_is_within_root(*target, root_)) return true;
    struct stat st{};
    if (stat(target->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
    return visit_(relative, *target);
  }

  const std::string& root_;
  const std::function<bool(const std::string&, const std::string&)>& visit_;
  std::vector<Layer> layers_;
};

}  // namespace

void walk_searchable_files(const std::string& root,
                           const std::function<bool(const std::string& relative, const std::string& file)>& visit) {
  Walk(root, visit).run();
}

}  // namespace korvane
