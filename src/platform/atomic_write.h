#pragma once
// Replacing a file's content so that it is never seen half written: the new bytes go to a
// temporary file in the same folder, are synced, and the temporary file is renamed over the
// target. A crash or a full disk leaves the old content in place.

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// Writes `bytes` as the whole content of `path`. A symbolic link is resolved first, so the link
// stays a link and its target gets the content; an existing file keeps its mode (and, where
// permitted, its owner); a new file gets the mode 0666 less the umask. Refuses an existing
// file this process may not write, like an in-place write would. Answers nothing on success,
// else the operating system's message; on failure the target is untouched and the temporary
// file is removed.
std::optional<std::string> atomic_write_file(const std::string& path, std::string_view bytes);

}  // namespace korvane
