#include "files/project_watch.h"

#include <shared_mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "files/project_paths.h"
#include "platform/inotify.h"
#include "platform/threads.h"

namespace korvane {
namespace {

constexpr std::chrono::milliseconds kProjectWindow{500};

std::string_view first_name(std::string_view relative) { return relative.substr(0, relative.find('/')); }

std::string_view parent_relative(std::string_view relative) {
  const auto slash = relative.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash);
}

std::string_view last_name(std::string_view relative) {
  const auto slash = relative.rfind('/');
  return slash == std::string_view::npos ? relative : relative.substr(slash + 1);
}

bool is_internal(std::string_view relative) {
  const auto first = first_name(relative);
  return first == ".git" || first == ".phases";
}

bool is_exclude_file(std::string_view relative) { return relative == ".git/info/exclude" || relative == ".git/info"; }

// The repository's folders that are watched: "info" holds the exclude rules, "logs" the HEAD log.
constexpr const char* kGitFolders[] = {".git", ".git/info", ".git/logs"};

bool is_git_folder(std::string_view relative) {
  for (const char* folder : kGitFolders)
    if (relative == folder) return true;
  return false;
}

// HEAD was switched (checkout, switch) or moved (commit, reset, merge, rebase), by Korvane or by
// git run anywhere else, such as the terminal: the git state shown beside the tree is stale. The
// other writes into ".git" (the index on every status, objects, locks) stay silent. The log's
// folder appears with the first commit, whose log may be written before the folder is watched.
bool is_head_move(std::string_view relative) {
  return relative == ".git/HEAD" || relative == ".git/logs/HEAD" || relative == ".git/logs";
}

bool is_real_folder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_regular_file_no_follow(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_structural(FolderEvent::Kind kind) {
  return kind == FolderEvent::Kind::Create || kind == FolderEvent::Kind::Remove || kind == FolderEvent::Kind::Rename;
}

void project_loop(std::string root, std::shared_ptr<WatchSignals> signals, FsEventSink emit,
                  std::shared_ptr<WatchThreads> threads) {
  set_thread_name("korvane-project-watch");
  while (signals->wait_batch(kProjectWindow))
    if (!signals->stopped()) emit(FsEvent{FsEvent::Kind::TreeChanged, root, std::nullopt});
  threads->ended();
}

}  // namespace

// What the notifier's callback works on: the matcher slot, the watch set and the ticks.
class ProjectWatchCore {
 public:
  ProjectWatchCore(std::string root, std::optional<std::string> global_excludes)
      : root_(std::move(root)), global_excludes_(std::move(global_excludes)),
        matcher_(std::make_shared<const IgnoreMatcher>(build_ignore_matcher(root_, global_excludes_))),
        signals_(std::make_shared<WatchSignals>()) {}

  std::shared_ptr<const IgnoreMatcher> matcher() const {
    std::shared_lock lock(matcher_mutex_);
    return matcher_;
  }
  const std::shared_ptr<WatchSignals>& signals() const { return signals_; }
  const std::string& root() const { return root_; }
  void attach(FolderNotifier* notifier) { notifier_ = notifier; }

  // Watches the root, ".git", ".git/info", ".git/logs" and every visible folder; stops watching
  // folders that are no longer visible. Answers the error of watching the root itself.
  std::optional<std::string> sync_watches() {
    std::set<std::string> wanted;
    auto root_error = notifier_->watch(root_);
    wanted.insert(root_);
    wanted.merge(watch_git_folders());
    const auto current = matcher();
    collect_visible_folders(root_, "", *current, wanted);
    for (const auto& folder : notifier_->watched())
      if (!wanted.count(folder) && notifier_->is_watched(folder)) notifier_->unwatch_tree(folder);
    return root_error;
  }

  void on_event(const FolderEvent& event) {
    if (event.kind == FolderEvent::Kind::Overflow) return rebuild();
    if (!path_is_within_root(event.path, root_)) return;
    const std::string relative = relative_to_root(event.path, root_);
    const auto current = matcher();
    keep_watch_set(event, relative, *current);
    if (may_change_ignore_rules(event, relative, *current)) return rebuild();
    if (tree_may_show(event, relative, *current)) signals_->tick();
  }

 private:
  bool visible(const IgnoreMatcher& m, std::string_view relative, bool folder) const {
    return m.classify(relative, folder) == TreeClass::Visible;
  }

  // Watches those of the repository's watched folders that exist; answers the ones now watched.
  std::set<std::string> watch_git_folders() {
    std::set<std::string> watched;
    for (const char* folder : kGitFolders) {
      const std::string path = join_path(root_, folder);
      if (is_real_folder(path) && !notifier_->watch(path)) watched.insert(path);
    }
    return watched;
  }

  // Walks the visible real folders below `folder` (whose project-relative path is
  // `relative`), watching each before listing it so nothing created meanwhile is missed.
  void collect_visible_folders(const std::string& folder, const std::string& relative, const IgnoreMatcher& m,
                               std::set<std::string>& found) {
    auto entries = read_dir_entries(folder);
    if (!entries) return;
    for (const auto& entry : *entries) {
      if (!entry.is_folder) continue;
      const std::string child_relative = relative.empty() ? entry.name : relative + "/" + entry.name;
      if (!visible(m, child_relative, true)) continue;
      const std::string child = join_path(folder, entry.name);
      if (!notifier_->watch(child)) found.insert(child);
      collect_visible_folders(child, child_relative, m, found);
    }
  }

  void keep_watch_set(const FolderEvent& event, const std::string& relative, const IgnoreMatcher& m) {
    if (event.kind == FolderEvent::Kind::Create || event.kind == FolderEvent::Kind::Rename) {
      if (!relative.empty() && is_real_folder(event.path)) {
        if (is_git_folder(relative)) {
          watch_git_folders();
        } else if (visible(m, relative, true)) {
          std::set<std::string> found;
          if (!notifier_->watch(event.path)) collect_visible_folders(event.path, relative, m, found);
        }
      }
    }
    if ((event.kind == FolderEvent::Kind::Remove || event.kind == FolderEvent::Kind::Rename) && !relative.empty() &&
        !is_real_folder(event.path) && notifier_->is_watched(event.path))
      notifier_->unwatch_tree(event.path);
  }

  // A change of an ignore file the tree obeys, or of the folders that hold them.
  bool may_change_ignore_rules(const FolderEvent& event, const std::string& relative, const IgnoreMatcher& m) {
    if (is_exclude_file(relative)) return true;
    if (last_name(relative) == ".gitignore") {
      const auto parent = parent_relative(relative);
      if (parent.empty() || visible(m, parent, true)) return true;
    }
    if (!is_structural(event.kind) || relative.empty() || is_internal(relative) || !visible(m, relative, true))
      return false;
    struct stat st {};
    if (::stat(event.path.c_str(), &st) != 0) {
      for (const auto& [folder, rules] : m.nested_rules())
        if (folder == relative || (folder.size() > relative.size() && folder.compare(0, relative.size(), relative) == 0 &&
                                   folder[relative.size()] == '/'))
          return true;
      return false;
    }
    return S_ISDIR(st.st_mode) && holds_gitignore(event.path, relative, m);
  }

  bool holds_gitignore(const std::string& folder, const std::string& relative, const IgnoreMatcher& m) {
    if (is_regular_file_no_follow(join_path(folder, ".gitignore"))) return true;
    auto entries = read_dir_entries(folder);
    if (!entries) return false;
    for (const auto& entry : *entries) {
      if (!entry.is_folder) continue;
      const std::string child_relative = relative + "/" + entry.name;
      if (visible(m, child_relative, true) && holds_gitignore(join_path(folder, entry.name), child_relative, m))
        return true;
    }
    return false;
  }

  // Whether the change is one the tree can show.
  bool tree_may_show(const FolderEvent& event, const std::string& relative, const IgnoreMatcher& m) const {
    if (is_exclude_file(relative) || is_head_move(relative)) return true;
    if (is_internal(relative)) return false;
    if (relative.empty()) return true;
    struct stat st {};
    const bool folder = ::lstat(event.path.c_str(), &st) == 0
                            ? S_ISDIR(st.st_mode)
                            : (event.is_folder && event.kind != FolderEvent::Kind::Rename);
    if (visible(m, relative, folder)) return true;
    if (!is_structural(event.kind)) return false;
    const auto parent = parent_relative(relative);
    return parent.empty() || visible(m, parent, true);
  }

  void rebuild() {
    auto fresh = std::make_shared<const IgnoreMatcher>(build_ignore_matcher(root_, global_excludes_));
    {
      std::unique_lock lock(matcher_mutex_);
      matcher_ = std::move(fresh);
    }
    sync_watches();
    signals_->tick();
  }

  const std::string root_;
  const std::optional<std::string> global_excludes_;
  mutable std::shared_mutex matcher_mutex_;
  std::shared_ptr<const IgnoreMatcher> matcher_;
  std::shared_ptr<WatchSignals> signals_;
  FolderNotifier* notifier_ = nullptr;
};

Result<std::unique_ptr<ProjectWatch>> ProjectWatch::start(const std::string& root,
                                                          const std::optional<std::string>& global_excludes,
                                                          FsEventSink emit, std::shared_ptr<WatchThreads> threads) {
  std::unique_ptr<ProjectWatch> watch(new ProjectWatch());
  watch->core_ = std::make_shared<ProjectWatchCore>(root, global_excludes);
  auto notifier = FolderNotifier::start([core = watch->core_](const FolderEvent& e) { core->on_event(e); },
                                        "korvane-project-notify");
  if (!notifier) return Failure{"watcher de `" + root + "`: " + notifier.error()};
  watch->notifier_ = std::move(*notifier);
  watch->core_->attach(watch->notifier_.get());
  if (auto error = watch->core_->sync_watches()) return Failure{"watcher de `" + root + "`: " + *error};

  threads->started();
  try {
    std::thread(project_loop, root, watch->core_->signals(), std::move(emit), threads).detach();
  } catch (const std::system_error& error) {
    threads->ended();
    return Failure{"thread do watcher: " + std::string(error.what())};
  }
  return watch;
}

ProjectWatch::~ProjectWatch() {
  notifier_.reset();
  if (core_) core_->signals()->stop();
}

void ProjectWatch::notify(const FolderEvent& event) { core_->on_event(event); }

std::shared_ptr<const IgnoreMatcher> ProjectWatch::current_matcher() const { return core_->matcher(); }

}  // namespace korvane
