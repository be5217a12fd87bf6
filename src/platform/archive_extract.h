#pragma once
// Unpacking a .tar.gz into a folder with libarchive, refusing anything that could land outside
// it or flood it: absolute paths, ".." components, links of any kind, devices and other special
// files, and more than a set size or number of entries.

#include <cstdint>
#include <filesystem>

#include "util/result.h"

namespace korvane {

// The most an archive may unpack to: the sum of its entries' declared sizes (a sparse file
// counts at its full size) and the number of its entries.
struct ExtractLimits {
  std::uint64_t max_bytes = 1024ull * 1024 * 1024;
  std::uint64_t max_entries = 20000;
};

// An extraction the disk refused for want of space: the errno of the refused write (ENOSPC or
// EDQUOT; 0: none) and what the whole archive unpacks to (its entries' declared sizes, counted
// up to the limit).
struct ExtractNoSpace {
  int error = 0;
  std::uint64_t unpacked_bytes = 0;
};

// Extracts every entry of `archive` under `destination` (an existing, empty folder), keeping
// the entries' permission bits but never a setuid, setgid or sticky bit nor write permission
// for the group or others; a folder always keeps its owner's read, write and search bits (so
// that whatever is unpacked can be removed again). Fails at the first refused or unreadable
// entry, or at the first entry past `limits`, before writing it; what was written by then stays
// for the caller to remove. Every file and folder written is synced. A write refused for want
// of space is described in `no_space` when given.
Result<> extract_tar_gz(const std::filesystem::path& archive, const std::filesystem::path& destination,
                        const ExtractLimits& limits = {}, ExtractNoSpace* no_space = nullptr);

}  // namespace korvane
