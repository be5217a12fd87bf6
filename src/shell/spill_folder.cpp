/*
 * Creates the temporary folder lazily and remembers either outcome, so later calls repeat the
 * first answer.
 */
#include "shell/spill_folder.h"

#include <cstdlib>
#include <string>
#include <system_error>
#include <unistd.h>

namespace korvane {

SpillFolder::~SpillFolder() {
  if (made_) ::rmdir(made_->c_str());
}

std::optional<std::filesystem::path> SpillFolder::path() {
  if (made_ || failed_) return made_;
  std::error_code error;
  const auto parent = parent_.empty() ? std::filesystem::temp_directory_path(error) : parent_;
  std::string pattern = (parent / "korvane-events-XXXXXX").string();
  // mkdtemp replaces the X characters inside pattern itself, which then holds the real path.
  if (!error && ::mkdtemp(pattern.data()) != nullptr) made_ = pattern;
  else failed_ = true;
  return made_;
}

}  // namespace korvane
