#pragma once
// The processor architecture of this machine, named the way `uname -m` prints it.

#include <string>

namespace korvane {

// The machine field of uname(2) ("x86_64", "aarch64", ...); "unknown" when the system does not
// answer.
std::string machine_architecture();

}  // namespace korvane
