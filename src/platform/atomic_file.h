#pragma once
// Replacing a file's content so that it is never seen half written: the new bytes go to a
// temporary file in the same folder, are synced, and the temporary file is renamed over the
// target. A crash or a full disk leaves the old content whole.

#include <filesystem>
#include <string_view>

namespace korvane {

// Writes `bytes` as the whole content of `target`, keeping its permission bits when it exists.
// A link is resolved first, so the file it points to is replaced and the link stays.
// Throws std::system_error with the operating system's error; the target is then unchanged.
void replace_file_content(const std::filesystem::path& target, std::string_view bytes);

}  // namespace korvane
