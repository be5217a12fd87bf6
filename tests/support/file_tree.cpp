/*
 * Gives file-system tests a private folder and a way to run shell commands. The methods that take
 * a relative name turn it into an absolute one through path(), so what they touch hangs below one
 * root. Writers create missing parent folders first, and failures reach the test as exceptions.
 * The destructor uses the shell helper itself before it deletes the tree.
 */
#include "support/file_tree.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <sys/wait.h>

#include "support/temp_env.h"

namespace korvane::testing {

namespace fs = std::filesystem;

// canonical() needs an existing folder and resolves links in it, so paths built from root_ compare
// equal to resolved ones.
FileTree::FileTree() : root_(fs::canonical(make_temp_dir("korvane-tree-")).string()) {}

// The closing "true" gives exit code 0 even when chmod fails, so that failure does not throw here.
FileTree::~FileTree() {
  // Folders a test made unreadable must become removable again.
  run_shell("chmod -R u+rwx '" + root_ + "' 2>/dev/null; true");
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

std::string FileTree::path(std::string_view relative) const {
  return relative.empty() ? root_ : root_ + "/" + std::string(relative);
}

std::string FileTree::file(std::string_view relative, std::string_view bytes) {
  const fs::path target = path(relative);
  fs::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + target.string());
  return target.string();
}

std::string FileTree::folder(std::string_view relative) {
  fs::create_directories(path(relative));
  return path(relative);
}

// A relative target is resolved from the link's own folder, and it need not exist.
std::string FileTree::link(std::string_view relative, const std::string& target) {
  const fs::path at = path(relative);
  fs::create_directories(at.parent_path());
  fs::create_symlink(target, at);
  return at.string();
}

std::string FileTree::read(std::string_view relative) const {
  std::ifstream in(path(relative), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool FileTree::exists(std::string_view relative) const {
  std::error_code ignored;
  // symlink_status looks at the link itself, so a dangling link exists.
  return fs::exists(fs::symlink_status(path(relative), ignored));
}

std::string run_shell(const std::string& command, int allowed_code) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("popen failed: " + command);
  std::string output;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  const int status = ::pclose(pipe);
  // A command ended by a signal has no exit code and counts as -1.
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (code != 0 && code != allowed_code)
    throw std::runtime_error("command failed (" + std::to_string(code) + "): " + command);
  return output;
}

}  // namespace korvane::testing
