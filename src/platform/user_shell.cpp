#include "platform/user_shell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "util/white_space.h"

namespace korvane {
namespace {

bool is_executable_file(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string user_shell() {
  const char* shell = std::getenv("SHELL");
  if (shell == nullptr || is_blank(shell)) return "/bin/bash";
  return shell;
}

std::string find_program(const std::string& program, const std::string& search_path) {
  if (program.find('/') != std::string::npos) return program;
  std::size_t start = 0;
  while (start <= search_path.size()) {
    const std::size_t end = std::min(search_path.find(':', start), search_path.size());
    const std::string dir = search_path.substr(start, end - start);
    if (!dir.empty() && is_executable_file(dir + "/" + program)) return dir + "/" + program;
    start = end + 1;
  }
  return program;
}

}  // namespace korvane
