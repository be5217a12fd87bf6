#include "git/upstream_config.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/environment.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

struct ConfigFile {
  fs::path path;
  bool required = false;  // git reads it in every repository: its absence says something is odd
};

enum class Reading { Missing, Read, Unreadable };

Reading read_whole(const fs::path& file, std::string& text) {
  std::FILE* stream = std::fopen(file.c_str(), "rb");
  if (!stream) return errno == ENOENT || errno == ENOTDIR ? Reading::Missing : Reading::Unreadable;
  char buffer[16384];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0) text.append(buffer, n);
  const bool failed = std::ferror(stream) != 0;
  std::fclose(stream);
  return failed ? Reading::Unreadable : Reading::Read;
}

std::string trim_line_end(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

fs::path resolve(const fs::path& base, const std::string& path) {
  const fs::path given(path);
  return given.is_absolute() ? given : base / given;
}

bool is_true(std::string value) {
  std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
  return value == "1" || value == "true" || value == "yes" || value == "on";
}

// The system and global files, as git picks them from the environment.
std::vector<ConfigFile> user_config_files() {
  std::vector<ConfigFile> files;
  const auto no_system = env_var("GIT_CONFIG_NOSYSTEM");
  if (!no_system || !is_true(*no_system)) files.push_back({env_var("GIT_CONFIG_SYSTEM").value_or("/etc/gitconfig")});
  if (const auto global = env_var("GIT_CONFIG_GLOBAL")) {
    files.push_back({*global});
    return files;
  }
  const auto home = env_var("HOME");
  const auto xdg = env_var("XDG_CONFIG_HOME");
  if (xdg && !xdg->empty()) files.push_back({fs::path(*xdg) / "git" / "config"});
  else if (home) files.push_back({fs::path(*home) / ".config" / "git" / "config"});
  if (home) files.push_back({fs::path(*home) / ".gitconfig"});
  return files;
}

// The repository's own configuration and its worktree's, found through `.git` (a folder, or a
// file naming the folder of a linked worktree, whose `commondir` names the shared one). None
// when the layout is not one of these.
std::optional<std::vector<ConfigFile>> repository_config_files(const std::string& root) {
  const fs::path dot_git = fs::path(root) / ".git";
  std::error_code error;
  fs::path git_dir;
  if (fs::is_directory(dot_git, error)) {
    git_dir = dot_git;
  } else {
    std::string link;
    if (read_whole(dot_git, link) != Reading::Read || !link.starts_with("gitdir: ")) return std::nullopt;
    git_dir = resolve(root, trim_line_end(link.substr(8)));
  }
  fs::path common_dir = git_dir;
  std::string common;
  switch (read_whole(git_dir / "commondir", common)) {
    case Reading::Missing: break;
    case Reading::Read: common_dir = resolve(git_dir, trim_line_end(common)); break;
    case Reading::Unreadable: return std::nullopt;
  }
  return std::vector<ConfigFile>{{common_dir / "config", true}, {git_dir / "config.worktree"}};
}

bool may_name_upstream(const ConfigFile& file) {
  std::string text;
  switch (read_whole(file.path, text)) {
    case Reading::Missing: return file.required;
    case Reading::Unreadable: return true;
    case Reading::Read: break;
  }
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text.find("merge") != std::string::npos || text.find("include") != std::string::npos;
}

}  // namespace

bool config_may_name_upstream(const std::string& root) {
  for (const char* name : {"GIT_DIR", "GIT_COMMON_DIR", "GIT_CONFIG_PARAMETERS", "GIT_CONFIG_COUNT"})
    if (env_var(name)) return true;
  auto files = repository_config_files(root);
  if (!files) return true;
  for (auto& file : user_config_files()) files->push_back(std::move(file));
  return std::any_of(files->begin(), files->end(), may_name_upstream);
}

}  // namespace korvane
