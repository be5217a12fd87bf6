#pragma once
// Where a file found by the project search's walk is read from. The walk keeps the folders it
// enters open while their files wait to be read, so each file is opened by its name inside its
// folder instead of by a path the system would resolve from the root again.

#include <memory>
#include <string>

namespace korvane {

// A folder of the walk: its path, and an open descriptor of it while a process-wide budget of
// such descriptors allows (otherwise -1, and its entries are reached by their paths), so the
// rest of the program never runs out of descriptors because of a search.
class WalkFolder {
 public:
  // The folder `path`, keeping a descriptor of it (a duplicate of `open`, which stays the
  // caller's) when the budget has room.
  static std::shared_ptr<const WalkFolder> keep(std::string path, int open);

  ~WalkFolder();
  WalkFolder(const WalkFolder&) = delete;
  WalkFolder& operator=(const WalkFolder&) = delete;

  const std::string& path() const { return path_; }
  int descriptor() const { return descriptor_; }

  // What the "at" system calls take for the entry `name` of this folder: the folder's
  // descriptor and the name, or the current folder and the whole path.
  int at() const;
  std::string where(const std::string& name) const;

 private:
  WalkFolder(std::string path, int descriptor) : path_(std::move(path)), descriptor_(descriptor) {}

  std::string path_;
  int descriptor_;
};

// One file of the walk: `name` inside `folder`, or the whole path `name` when there is no
// folder (a link's target); listed in the answer as `relative`.
struct WalkedFile {
  std::shared_ptr<const WalkFolder> folder;
  std::string name;
  std::string relative;
};

// Opens `file` for reading without blocking (a FIFO in its place cannot hold the call);
// answers -1 with errno set on failure.
int open_walked_file(const WalkedFile& file);

}  // namespace korvane
