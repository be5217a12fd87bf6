#pragma once
// Unpacking a .tar.gz into a folder with libarchive, refusing anything that could land outside
// it: absolute paths, ".." components, links of any kind, devices and other special files.

#include <filesystem>

#include "util/result.h"

namespace korvane {

// Extracts every entry of `archive` under `destination` (an existing, empty folder), keeping
// the entries' permission bits. Fails at the first refused or unreadable entry; what was
// written by then stays for the caller to remove. Every file and folder written is synced.
Result<> extract_tar_gz(const std::filesystem::path& archive, const std::filesystem::path& destination);

}  // namespace korvane
