#include "search/search_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <future>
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

// What the walk needs of a folder before it enters it.
struct Listing {
  std::shared_ptr<const WalkFolder> folder;  // none when the folder cannot be opened
  std::vector<Entry> entries;                // in byte order
  std::optional<IgnoreRules> rules;          // its ".gitignore"
};

// Reads the folder `path`, the entry `name` of `parent` (the root when there is no parent).
Listing list_folder(const std::shared_ptr<const WalkFolder>& parent, const std::string& name, const std::string& path) {
  Listing listing;
  const int descriptor = open_folder(parent.get(), name, path);
  if (descriptor < 0) return listing;
  listing.folder = WalkFolder::keep(path, descriptor);
  listing.entries = sorted_entries(*listing.folder, descriptor);
  listing.rules = IgnoreRules::load(join_path(path, ".gitignore"));
  return listing;
}

// Folders read ahead of the walk and not yet entered, at most.
constexpr std::size_t kMostFoldersAhead = 16;

// The ".gitignore" rules in force: each with the relative path of its folder, outermost first.
struct Layer {
  std::string folder;
  IgnoreRules rules;
};

class Walk {
 public:
  Walk(const std::string& root, const std::function<bool(WalkedFile)>& visit, const RunAhead& run_ahead)
      : root_(root), visit_(visit), run_ahead_(run_ahead) {}

  void run() { walk_folder(list_folder(nullptr, "", root_), ""); }

 private:
  // The folders of one folder's entries being read ahead, in entry order.
  struct FoldersAhead {
    std::deque<std::pair<std::size_t, std::future<Listing>>> listings;  // by entry index
    std::size_t looked_at = 0;  // entries before this one were considered
  };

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

  static std::string child_relative(const std::string& relative, const std::string& name) {
    return relative.empty() ? name : relative + "/" + name;
  }

  // Starts reading the folders among the entries after `current` that the walk will enter,
  // while fewer than kMostFoldersAhead are read ahead.
  void read_ahead(const Listing& listing, const std::string& relative, std::size_t current, FoldersAhead& ahead) {
    if (!run_ahead_) return;
    ahead.looked_at = std::max(ahead.looked_at, current + 1);
    for (; ahead.looked_at < listing.entries.size() && folders_ahead_ < kMostFoldersAhead; ++ahead.looked_at) {
      const Entry& entry = listing.entries[ahead.looked_at];
      if (entry.kind != EntryKind::Folder || ignored(child_relative(relative, entry.name), true)) continue;
      auto job = std::make_shared<std::packaged_task<Listing()>>(
          [parent = listing.folder, name = entry.name, path = join_path(listing.folder->path(), entry.name)] {
            return list_folder(parent, name, path);
          });
      ahead.listings.emplace_back(ahead.looked_at, job->get_future());
      ++folders_ahead_;
      run_ahead_([job] { (*job)(); });
    }
  }

  // The folder of entry `index`: read ahead, or read now.
  Listing enter(const Listing& listing, std::size_t index, FoldersAhead& ahead) {
    const Entry& entry = listing.entries[index];
    if (ahead.listings.empty() || ahead.listings.front().first != index)
      return list_folder(listing.folder, entry.name, join_path(listing.folder->path(), entry.name));
    auto pending = std::move(ahead.listings.front().second);
    ahead.listings.pop_front();
    --folders_ahead_;
    return pending.get();
  }

  // Answers false once the visitor asked to stop.
  bool walk_folder(Listing listing, const std::string& relative) {
    if (!listing.folder) return true;
    const bool layered = listing.rules.has_value();
    if (layered) layers_.push_back({relative, std::move(*listing.rules)});
    FoldersAhead ahead;
    bool going = true;
    for (std::size_t i = 0; going && i < listing.entries.size(); ++i) {
      read_ahead(listing, relative, i, ahead);
      const Entry& entry = listing.entries[i];
      std::string entry_relative = child_relative(relative, entry.name);
      if (ignored(entry_relative, entry.kind == EntryKind::Folder)) continue;
      if (entry.kind == EntryKind::Folder) going = walk_folder(enter(listing, i, ahead), entry_relative);
      else if (entry.kind == EntryKind::File)
        going = visit_(WalkedFile{listing.folder, entry.name, std::move(entry_relative)});
      else if (entry.kind == EntryKind::Link)
        going = visit_link(join_path(listing.folder->path(), entry.name), std::move(entry_relative));
    }
    folders_ahead_ -= ahead.listings.size();
    if (layered) layers_.pop_back();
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
  const RunAhead& run_ahead_;
  std::vector<Layer> layers_;
  std::size_t folders_ahead_ = 0;
};

}  // namespace

void walk_searchable_files(const std::string& root, const std::function<bool(WalkedFile file)>& visit,
                           const RunAhead& run_ahead) {
  Walk(root, visit, run_ahead).run();
}

}  // namespace korvane
