#pragma once
// Reads the files of a project search one after the other into one buffer, so a search does
// not allocate for each file it reads.

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "search/walked_file.h"

namespace korvane {

class FileReader {
 public:
  // The whole content of `file` when it is a regular file (links followed) of at most
  // kMaxSearchedFileBytes; nothing when it cannot be opened or read, is anything else (a
  // folder, FIFO, socket or device in its place is refused at once) or is larger. A file that
  // changes while it is read yields the bytes it had when it was measured, or is refused when
  // it grew past the limit. The view is valid until the next read.
  std::optional<std::string_view> read(const WalkedFile& file);

 private:
  // Room for `bytes`, keeping the first `kept` bytes read.
  void reserve(std::size_t bytes, std::size_t kept);

  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
};

}  // namespace korvane
