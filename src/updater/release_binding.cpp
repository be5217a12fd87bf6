/*
 * Builds the text that check_release_binding compares, whole, with a package's trusted comment.
 */
#include "updater/release_binding.h"

#include "platform/machine_architecture.h"

namespace korvane {

std::string release_trusted_comment(const std::string& version) {
  return "korvane " + version + " linux " + machine_architecture();
}

}  // namespace korvane
