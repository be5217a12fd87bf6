#pragma once
// What binds a signed release package to one version and one machine: the trusted comment it
// is signed with, which the signature protects as it protects the package's bytes.

#include <string>

namespace korvane {

// The trusted comment of the release package of `version` for this machine:
// "korvane <version> linux <arch>", the architecture as `uname -m` prints it.
std::string release_trusted_comment(const std::string& version);

}  // namespace korvane
