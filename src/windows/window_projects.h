#pragma once
// WindowProjects: the project that each window's interface sees, by window label.

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "windows/project_info.h"

namespace korvane {

class WindowProjects {
 public:
  // A copy of the project bound to `label`, or none.
  std::optional<ProjectInfo> get(const std::string& label) const;
  // Binds `project` to `label`, replacing an earlier binding.
  void set(const std::string& label, ProjectInfo project);
  // Unbinds `label`; answers the project it had, or none.
  std::optional<ProjectInfo> remove(const std::string& label);

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, ProjectInfo> projects_;
};

}  // namespace korvane
