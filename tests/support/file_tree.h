#pragma once
// A temporary folder tree built by code for file-system tests: files with exact bytes,
// folders, symbolic links. Removed with everything in it when it goes out of scope.

#include <filesystem>
#include <string>
#include <string_view>

namespace korvane::testing {

class FileTree {
 public:
  FileTree();
  ~FileTree();
  FileTree(const FileTree&) = delete;
  FileTree& operator=(const FileTree&) = delete;

  // The canonical root of the tree, as text.
  const std::string& root() const { return root_; }
  // The absolute path of `relative` (names joined with "/").
  std::string path(std::string_view relative) const;

  // Writes `bytes` to the file `relative`, creating its folders; answers its path.
  std::string file(std::string_view relative, std::string_view bytes = "");
  // Creates the folder `relative` and its parents; answers its path.
  std::string folder(std::string_view relative);
  // Creates the symbolic link `relative` pointing to `target` (as given); answers its path.
  std::string link(std::string_view relative, const std::string& target);
  // The bytes of the file `relative`.
  std::string read(std::string_view relative) const;
  bool exists(std::string_view relative) const;

 private:
  std::string root_;
};

// Runs `command` through /bin/sh and answers its standard output; fails the test when it exits
// with a code other than 0 or `allowed_code`.
std::string run_shell(const std::string& command, int allowed_code = 0);

}  // namespace korvane::testing
