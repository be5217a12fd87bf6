/*
 * Scans the folder's entries for a name prefix; a missing or unreadable folder sets the error code
 * instead of throwing and counts as no node.
 */
#include "platform/gpu_presence.h"

#include <system_error>

namespace korvane {

bool has_gpu_render_node(const std::filesystem::path& dri_dir) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry(dri_dir, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

}  // namespace korvane
