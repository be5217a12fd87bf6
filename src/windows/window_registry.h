#pragma once
// WindowRegistry: the open windows in registration order with the project folder bound to each
// (or none), the labels in the order the windows last gained focus, and the cache from worktree
// folders to their project folders that window routing fills. Labels compare byte for byte;
// folders compare as paths, component by component.

#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

struct WindowEntry {
  std::string label;
  std::optional<std::filesystem::path> project;  // canonical folder; none while it shows none
  bool operator==(const WindowEntry&) const = default;
};

// Index of the first entry labelled `label`, or none.
std::optional<std::size_t> window_registry_find(const std::vector<WindowEntry>& entries, const std::string& label);

class WindowRegistry {
 public:
  // The registry of a starting application: `main` without a project.
  WindowRegistry();
  explicit WindowRegistry(std::vector<WindowEntry> entries) : entries_(std::move(entries)) {}

  // The registry held under its lock, for a decision made of several steps (project opening).
  class Locked {
   public:
    const std::vector<WindowEntry>& entries() const { return registry_.entries_; }
    // Replaces the project of the entry labelled `label`, or appends the entry at the end.
    void set(const std::string& label, std::optional<std::filesystem::path> project);

   private:
    friend class WindowRegistry;
    explicit Locked(WindowRegistry& registry) : registry_(registry), lock_(registry.mutex_) {}
    WindowRegistry& registry_;
    std::unique_lock<std::mutex> lock_;
  };
  Locked lock() { return Locked(*this); }

  // `Locked::set` under the registry's own lock.
  void set(const std::string& label, std::optional<std::filesystem::path> project);
  // Replaces the project of the window labelled `label` and answers true; a label without an
  // entry (its window was closed meanwhile) changes nothing and answers false.
  bool replace_project(const std::string& label, std::optional<std::filesystem::path> project);
  // Removes the label from the focus order and its entry from the list. Answers the removed
  // entry (with its project, if any), or none when no entry carried the label.
  std::optional<WindowEntry> remove(const std::string& label);
  // Moves a registered label to the end of the focus order; an unknown label changes nothing.
  void focused(const std::string& label);
  // The most recently focused window, else the last registered one, else none.
  std::optional<std::string> last_window() const;

  std::vector<WindowEntry> entries() const;
  std::vector<std::string> recent() const;
  // The (label, project) pairs of the bound windows, in registration order.
  std::vector<std::pair<std::string, std::filesystem::path>> bound_windows() const;

  // The worktree cache of window routing: the project folder recorded for a worktree folder.
  std::optional<std::filesystem::path> worktree_project(const std::filesystem::path& worktree) const;
  void remember_worktree_project(const std::filesystem::path& worktree, const std::filesystem::path& project);

 private:
  void set_locked(const std::string& label, std::optional<std::filesystem::path> project);

  mutable std::mutex mutex_;
  std::vector<WindowEntry> entries_;
  std::vector<std::string> recent_;
  std::map<std::filesystem::path, std::filesystem::path> worktree_projects_;
};

}  // namespace korvane
