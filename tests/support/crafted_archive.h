#pragma once
// A .tar.gz written entry by entry with libarchive, for archives that `tar` cannot make from
// files on disk: folders of any mode (0000 included) whoever runs the test, in a set order.

#include <filesystem>
#include <string>
#include <vector>

namespace korvane::testing {

struct CraftedEntry {
  std::string path;     // as stored, relative ("sub/file.txt", "sub")
  unsigned mode;        // permission bits
  bool folder = false;  // a folder; else a regular file holding `content`
  std::string content = {};
};

// Writes `entries`, in order, as a gzip-compressed tar archive at `archive`; fails the test
// when libarchive refuses.
void write_crafted_tar_gz(const std::filesystem::path& archive, const std::vector<CraftedEntry>& entries);

}  // namespace korvane::testing
