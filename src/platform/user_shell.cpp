/*
 * Reads the shell from the environment on every call; the value is not checked to be an existing
 * program.
 */
#include "platform/user_shell.h"

#include <cstdlib>

#include "util/white_space.h"

namespace korvane {

std::string user_shell() {
  const char* shell = std::getenv("SHELL");
  if (shell == nullptr || is_blank(shell)) return "/bin/bash";
  return shell;
}

}  // namespace korvane
