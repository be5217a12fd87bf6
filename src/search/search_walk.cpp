#include "search/search_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

EntryKind kind_of(const WalkFolder& folder, const std::string& name, unsigned char type) {
  switch (type) {
    case DT_DIR: return EntryKind::Folder;
    case DT_REG: return EntryKind::File;
    case DT_LNK: return EntryKind::Link;
    case DT_UNKNOWN: break;
    default: return EntryKind::Other;
  }
  struct stat st{};
  if (fstatat(folder.at(), folder.where(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::Other;
  if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
  if (S_ISREG(st.st_mode)) return EntryKind::File;
  if (S_ISLNK(st.st_mode)) return EntryKind::Link;
  return EntryKind::Other;
}

bool skipped_name(const std::string& name) { return name == ".git" || name == "node_modules"; }

// Opens the folder `path` (the entry `name` of `parent`, or the root when there is no parent)
// without following a link put in its place; -1 when it cannot be opened.
int open_folder(const WalkFolder* parent, const std::string& name, const std::string& path) {
  constexpr int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  if (!parent) return ::open(path.c_str(), flags);
  return ::openat(parent->at(), parent->where(name).c_str(), flags | O_NOFOLLOW);
}

// The entries of the open folder `folder` in byte order of their names; nothing when it
// cannot be read. `descriptor` is closed.
std::vector<Entry> sorted_entries(const WalkFolder& folder, int descriptor) {
  std::vector<Entry> entries;
  struct CloseDir {
    void operator()(DIR* d) const { closedir(d); }
  };
  std::unique_ptr<DIR, CloseDir> dir(fdopendir(descriptor));
  if (!dir) {
    ::close(descriptor);
    return entries;
  }
  while (dirent* item = readdir(dir.get())) {
    std::string name = item->d_name;
    if (name == "." || name == ".." || skipped_name(name)) continue;
    const EntryKind kind = kind_of(folder, name, item->d_type);
    entries.push_back({std::move(name), kind});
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
  Walk(const std::string& root, const std::function<bool(WalkedFile)>& visit) : root_(root), visit_(visit) {}

  void run() { walk_folder(nullptr, "", root_, ""); }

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

  // The folder `path`, open for its files to be read while the budget allows, and its
  // entries; nothing when it cannot be opened.
  std::optional<std::pair<std::shared_ptr<const WalkFolder>, std::vector<Entry>>> enter(const WalkFolder* parent,
                                                                                        const std::string& name,
                                                                                        const std::string& path) {
    const int descriptor = open_folder(parent, name, path);
    if (descriptor < 0) return std::nullopt;
    auto folder = WalkFolder::keep(path, descriptor);
    auto entries = sorted_entries(*folder, descriptor);
    return std::pair{std::move(folder), std::move(entries)};
  }

  // Answers false once the visitor asked to stop.
  bool walk_folder(const WalkFolder* parent, const std::string& name, const std::string& path,
                   const std::string& relative) {
    auto entered = enter(parent, name, path);
    if (!entered) return true;
    const auto& [folder, entries] = *entered;
    auto rules = IgnoreRules::load(join_path(path, ".gitignore"));
    if (rules) layers_.push_back({relative, std::move(*rules)});
    bool going = true;
    for (const auto& entry : entries) {
      std::string entry_relative = relative.empty() ? entry.name : relative + "/" + entry.name;
      if (ignored(entry_relative, entry.kind == EntryKind::Folder)) continue;
      if (entry.kind == EntryKind::Folder)
        going = walk_folder(folder.get(), entry.name, join_path(path, entry.name), entry_relative);
      else if (entry.kind == EntryKind::File) going = visit_(WalkedFile{folder, entry.name, std::move(entry_relative)});
      else if (entry.kind == EntryKind::Link) going = visit_link(join_path(path, entry.name), std::move(entry_relative));
      if (!going) break;
    }
    if (rules) layers_.pop_back();
    return going;
  }

  bool visit_link(const std::string& path, std::string relative) {
    auto target = canonicalize(path);
    if (!target || !path_is_within_root(*target, root_)) return true;
    struct stat st{};
    if (stat(target->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
    return visit_(WalkedFile{nullptr, std::move(*target), std::move(relative)});
  }

  const std::string& root_;
  const std::function<bool(WalkedFile)>& visit_;
  std::vector<Layer> layers_;
};

}  // namespace

void walk_searchable_files(const std::string& root, const std::function<bool(WalkedFile file)>& visit) {
  Walk(root, visit).run();
}

}  // namespace korvane
