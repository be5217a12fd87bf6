/*
 * Keeps the label-to-project map behind one mutex, which each method holds for its whole body.
 * Projects go in and out by value, so no caller keeps a reference into the map.
 */
#include "windows/window_projects.h"

namespace korvane {

std::optional<ProjectInfo> WindowProjects::get(const std::string& label) const {
  std::lock_guard lock(mutex_);
  auto found = projects_.find(label);
  if (found == projects_.end()) return std::nullopt;
  return found->second;
}

void WindowProjects::set(const std::string& label, ProjectInfo project) {
  std::lock_guard lock(mutex_);
  projects_.insert_or_assign(label, std::move(project));
}

std::optional<ProjectInfo> WindowProjects::remove(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto found = projects_.find(label);
  if (found == projects_.end()) return std::nullopt;
  // Moved out first, since erasing destroys the element.
  ProjectInfo project = std::move(found->second);
  projects_.erase(found);
  return project;
}

}  // namespace korvane
