#pragma once
// The private folder that holds the hosts' spill files: made for this user alone (mode 0700) in
// a parent folder when first asked for, and removed with this object. The spill files in it have
// no names, so it is empty whenever it is looked at.

#include <filesystem>
#include <optional>

namespace korvane {

class SpillFolder {
 public:
  // In `parent`, or in the system's temporary folder when `parent` is empty.
  explicit SpillFolder(std::filesystem::path parent = {}) : parent_(std::move(parent)) {}
  ~SpillFolder();
  SpillFolder(const SpillFolder&) = delete;
  SpillFolder& operator=(const SpillFolder&) = delete;

  // The folder, made on the first call; nothing when it could not be made (and is not tried again).
  std::optional<std::filesystem::path> path();

 private:
  const std::filesystem::path parent_;
  std::optional<std::filesystem::path> made_;
  bool failed_ = false;
};

}  // namespace korvane
