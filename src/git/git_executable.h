#pragma once
// Where the git program is. git runs with the project as its working folder, so it is never
// started by bare name: it is found once along this process's PATH, in absolute folders only
// (`find_executable`), and started by that absolute path. A project that holds a file named
// `git` never runs it, whatever PATH holds.

#include <string>

#include "util/result.h"

namespace korvane {

// The absolute path of git along this process's PATH. Looked up at the first call and again
// whenever PATH differs from the one it was found with, and while it is not found (so a git
// installed later is seen). Fails with the reason it was not found.
Result<std::string> git_executable();

}  // namespace korvane
