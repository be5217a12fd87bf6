/*
 * Reads this process's command line back from /proc and runs another program in its place with the
 * same arguments.
 */
#include "platform/process_restart.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace korvane {

std::vector<std::string> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<std::string> args;
  std::string all = text.str();
  for (std::size_t start = 0; start < all.size();) {
    // Each argument ends in a NUL: app, NUL, -v, NUL gives app and -v, after which start equals
    // the size and the loop ends.
    const std::size_t end = all.find('\0', start);
    args.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (!args.empty()) args.erase(args.begin());
  return args;
}

std::string exec_with_own_arguments(const std::filesystem::path& program) {
  std::vector<std::string> args = own_arguments();
  args.insert(args.begin(), program.string());
  std::vector<char*> argv;
  // Pointers are taken only once args is complete, since a later insert could move the strings
  // they point into.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  return std::strerror(errno);
}

}  // namespace korvane
