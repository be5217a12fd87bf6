/*
 * Hashes a project path into a stable base label, then probes the registered entries for the first
 * free variant.
 */
#include "project/window_label.h"

#include "util/sha256.h"

namespace korvane {

std::string project_window_base_label(const std::string& project_path) {
  return "project-" + sha256_hex(project_path).substr(0, 12);
}

std::string project_window_label(const std::string& project_path, const std::vector<WindowEntry>& entries) {
  const std::string base = project_window_base_label(project_path);
  std::string label = base;
  // With base and `base-2` both registered, the loop stops at `base-3`.
  for (int counter = 2; window_registry_find(entries, label); ++counter) label = base + "-" + std::to_string(counter);
  return label;
}

}  // namespace korvane
