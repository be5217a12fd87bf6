/*
 * Keeps the registries of file and project watches, keyed by canonical path, and the window labels
 * subscribed to them. The first subscriber starts a watch, later ones join it, and removing the
 * last label destroys it. Each registry has its own mutex, and no method here holds both at once.
 * Subscribing answers nothing on success and the error text on failure.
 */
#include "files/watchers.h"

#include <sys/stat.h>

#include "files/global_excludes.h"
#include "files/project_paths.h"
#include "shell/app_handle.h"

namespace korvane {
namespace {

// Removes `label` from the watch under `key`; the watch ends with its last window.
template <class Watch>
void unsubscribe(std::map<std::string, std::unique_ptr<Watch>>& registry, const std::string& key,
                 const std::string& label) {
  auto found = registry.find(key);
  if (found == registry.end()) return;
  found->second->windows.erase(label);
  if (found->second->windows.empty()) registry.erase(found);
}

// Drops `label` from the whole registry. The iterator continues from what `erase` returns, because
// the erased one is no longer valid.
template <class Watch>
void forget(std::map<std::string, std::unique_ptr<Watch>>& registry, const std::string& label) {
  for (auto it = registry.begin(); it != registry.end();) {
    it->second->windows.erase(label);
    it = it->second->windows.empty() ? registry.erase(it) : std::next(it);
  }
}

}  // namespace

Watchers::Watchers(std::optional<std::string> global_excludes, FsEventSink emit)
    : global_excludes_(std::move(global_excludes)), emit_(std::move(emit)) {}

// The watches are destroyed first, since that is what ends their threads; waiting before it would
// only run into the limit. The wait happens with neither mutex held and lasts at most five
// seconds.
Watchers::~Watchers() {
  {
    std::lock_guard lock(file_mutex_);
    file_watches_.clear();
  }
  {
    std::lock_guard lock(project_mutex_);
    project_watches_.clear();
  }
  threads_->wait_all(std::chrono::seconds(5));
}

std::optional<std::string> Watchers::watch_file(const std::string& label, const std::string& path) {
  auto canonical = canonical_file(path);
  if (!canonical) return canonical.error();
  // Held from the lookup to the insertion, so two windows asking for the same file cannot both
  // start a watch.
  std::lock_guard lock(file_mutex_);
  auto found = file_watches_.find(*canonical);
  if (found != file_watches_.end()) {
    found->second->windows.insert(label);
    return std::nullopt;
  }
  auto watch = FileWatch::start(*canonical, emit_, threads_);
  if (!watch) return watch.error();
  (*watch)->windows.insert(label);
  // Registered only after a successful start and with its first label already in place, so a
  // failed start leaves no entry behind.
  file_watches_.emplace(*canonical, std::move(*watch));
  return std::nullopt;
}

void Watchers::unwatch_file(const std::string& label, const std::string& path) {
  auto canonical = canonical_file(path);
  std::lock_guard lock(file_mutex_);
  // A file that is gone may have no canonical form any more. The given path then serves as the key
  // and matches only if it is spelled like the canonical one.
  unsubscribe(file_watches_, canonical ? *canonical : path, label);
}

std::optional<std::string> Watchers::watch_project(const std::string& label, const std::string& root) {
  auto canonical = canonicalize(root);
  if (!canonical) return "pasta `" + root + "` inacessível: " + canonical.error();
  struct stat st {};
  // Resolving the path does not prove that it is a folder, so this is checked before any watch is
  // started.
  if (::stat(canonical->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "`" + *canonical + "` não é uma pasta";
  std::lock_guard lock(project_mutex_);
  auto found = project_watches_.find(*canonical);
  if (found != project_watches_.end()) {
    found->second->windows.insert(label);
    return std::nullopt;
  }
  auto watch = ProjectWatch::start(*canonical, global_excludes_, emit_, threads_);
  if (!watch) return watch.error();
  (*watch)->windows.insert(label);
  project_watches_.emplace(*canonical, std::move(*watch));
  return std::nullopt;
}

void Watchers::unwatch_project(const std::string& label, const std::string& root) {
  auto canonical = canonicalize(root);
  std::lock_guard lock(project_mutex_);
  // Falls back to the given text when the folder can no longer be resolved, as for files.
  unsubscribe(project_watches_, canonical ? *canonical : root, label);
}

void Watchers::forget_window(const std::string& label) {
  {
    std::lock_guard lock(file_mutex_);
    forget(file_watches_, label);
  }
  std::lock_guard lock(project_mutex_);
  forget(project_watches_, label);
}

void Watchers::refresh_file_stamp(const std::string& path) {
  auto canonical = canonical_file(path);
  std::lock_guard lock(file_mutex_);
  auto found = file_watches_.find(canonical ? *canonical : path);
  // Does nothing when the file is not watched.
  if (found != file_watches_.end()) found->second->refresh_stamp();
}

// Expects the canonical root, since the text is looked up as it is. Answers null when no window
// watches the project. The caller shares ownership, so the matcher stays usable after the watch
// ends.
std::shared_ptr<const IgnoreMatcher> Watchers::current_matcher(const std::string& canonical_root) const {
  std::lock_guard lock(project_mutex_);
  auto found = project_watches_.find(canonical_root);
  return found == project_watches_.end() ? nullptr : found->second->current_matcher();
}

std::shared_ptr<Watchers> make_watchers(AppHandle& app) {
  // The sink holds a reference to `app`, which must therefore outlive the watchers and any thread
  // still emitting.
  return std::make_shared<Watchers>(find_global_excludes_file(),
                                    [&app](const FsEvent& event) { emit_fs_event(app, event); });
}

void forget_window_watches(AppHandle& app, const std::string& label) {
  // Without registered watchers there is nothing to forget.
  if (auto watchers = app.state<Watchers>()) watchers->forget_window(label);
}

}  // namespace korvane
