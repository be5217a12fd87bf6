/*
 * Keeps the window list, the focus order and the worktree cache behind one mutex. The public
 * methods lock it and hand out copies, while `Locked` holds the same lock for as long as it lives,
 * so several steps see one state. The focus order names only labels that have an entry: `focused`
 * refuses others and `remove` clears both places.
 */
#include "windows/window_registry.h"

#include <algorithm>

namespace korvane {

// The index holds only until the entries change, so callers use it under the same lock.
std::optional<std::size_t> window_registry_find(const std::vector<WindowEntry>& entries, const std::string& label) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].label == label) return i;
  return std::nullopt;
}

WindowRegistry::WindowRegistry() : entries_{WindowEntry{"main", std::nullopt}} {}

// Goes to `set_locked`, not `set`: this object already holds the mutex, and a thread must not lock
// a std::mutex twice.
void WindowRegistry::Locked::set(const std::string& label, std::optional<std::filesystem::path> project) {
  registry_.set_locked(label, std::move(project));
}

// The caller must hold `mutex_`. An existing entry keeps its place, so rebinding a project does
// not alter the registration order.
void WindowRegistry::set_locked(const std::string& label, std::optional<std::filesystem::path> project) {
  if (auto index = window_registry_find(entries_, label)) entries_[*index].project = std::move(project);
  else entries_.push_back(WindowEntry{label, std::move(project)});
}

void WindowRegistry::set(const std::string& label, std::optional<std::filesystem::path> project) {
  std::lock_guard lock(mutex_);
  set_locked(label, std::move(project));
}

bool WindowRegistry::replace_project(const std::string& label, std::optional<std::filesystem::path> project) {
  std::lock_guard lock(mutex_);
  auto index = window_registry_find(entries_, label);
  if (!index) return false;
  entries_[*index].project = std::move(project);
  return true;
}

std::optional<WindowEntry> WindowRegistry::remove(const std::string& label) {
  std::lock_guard lock(mutex_);
  // Done before the lookup, so the label leaves the focus order even when it has no entry.
  recent_.erase(std::remove(recent_.begin(), recent_.end(), label), recent_.end());
  auto index = window_registry_find(entries_, label);
  if (!index) return std::nullopt;
  WindowEntry removed = std::move(entries_[*index]);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(*index));
  return removed;
}

void WindowRegistry::focused(const std::string& label) {
  std::lock_guard lock(mutex_);
  // A late focus event for a removed window must not bring its label back, or `last_window` could
  // name it.
  if (!window_registry_find(entries_, label)) return;
  // Dropping the earlier place keeps each label once: a, b, c becomes b, c, a when a gains focus.
  recent_.erase(std::remove(recent_.begin(), recent_.end(), label), recent_.end());
  recent_.push_back(label);
}

std::optional<std::string> WindowRegistry::last_window() const {
  std::lock_guard lock(mutex_);
  if (!recent_.empty()) return recent_.back();
  if (!entries_.empty()) return entries_.back().label;
  return std::nullopt;
}

std::vector<WindowEntry> WindowRegistry::entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::vector<std::string> WindowRegistry::recent() const {
  std::lock_guard lock(mutex_);
  return recent_;
}

std::vector<std::pair<std::string, std::filesystem::path>> WindowRegistry::bound_windows() const {
  std::lock_guard lock(mutex_);
  std::vector<std::pair<std::string, std::filesystem::path>> bound;
  for (const auto& entry : entries_)
    if (entry.project) bound.emplace_back(entry.label, *entry.project);
  return bound;
}

std::optional<std::filesystem::path> WindowRegistry::worktree_project(const std::filesystem::path& worktree) const {
  std::lock_guard lock(mutex_);
  // The key is compared as written, without asking the file system, so two spellings through
  // different links are separate entries.
  auto found = worktree_projects_.find(worktree);
  if (found == worktree_projects_.end()) return std::nullopt;
  return found->second;
}

void WindowRegistry::remember_worktree_project(const std::filesystem::path& worktree, const std::filesystem::path& project) {
  std::lock_guard lock(mutex_);
  worktree_projects_.insert_or_assign(worktree, project);
}

}  // namespace korvane
