#pragma once
// The project of a window as the interface sees it.

#include <string>

#include <nlohmann/json.hpp>

namespace korvane {

struct ProjectInfo {
  std::string path;     // the canonical folder path as display text
  bool has_git = false; // whether `.git` existed in the folder when the binding was made
  bool operator==(const ProjectInfo&) const = default;
};

// {"path": ..., "hasGit": ...} in that order.
nlohmann::ordered_json project_info_json(const ProjectInfo& project);

}  // namespace korvane
