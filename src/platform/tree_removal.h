#pragma once
// Removing a file or a whole folder tree that this user owns, whatever the modes of its folders.

#include <filesystem>

#include "util/result.h"

namespace korvane {

// Removes `path`: a file or link (never followed), or a folder with everything in it. A folder
// without its owner's read, write or search permission gets them before it is read, so that a
// tree unpacked with folders of mode 0555 or 0000 goes too. A missing path is already removed.
// Answers the system's message and the path of the first thing it could not remove; what it
// could remove by then is gone.
Result<> remove_tree(const std::filesystem::path& path);

}  // namespace korvane
