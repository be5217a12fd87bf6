/*
 * Reads git's configuration files directly to tell whether some branch could have an upstream, and
 * to build a text that stands for their present state. `read_upstream_settings` finds the
 * repository's files through `.git` and the user's through the environment, then goes over each
 * file once, updating both answers together. Doubt moves each answer its own way: `may` turns
 * true, while `certain` turns false and the fingerprint is withheld. Missing and unreadable files
 * are kept apart, since absence is a known state and an unreadable file's content is not.
 */
#include "git/upstream_config.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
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
  // ENOTDIR means a parent in the path is not a folder, so the file cannot exist either; another
  // failure, such as denied permission, leaves its content unknown.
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
  // A non-empty XDG_CONFIG_HOME replaces ~/.config but not ~/.gitconfig, which is added either way
  // when HOME is set.
  if (xdg && !xdg->empty()) files.push_back({fs::path(*xdg) / "git" / "config"});
  else if (home) files.push_back({fs::path(*home) / ".config" / "git" / "config"});
  if (home) files.push_back({fs::path(*home) / ".gitconfig"});
  return files;
}

struct RepositoryFiles {
  std::vector<ConfigFile> config;
  fs::path common_dir;
};

// The repository's own configuration and its worktree's, found through `.git` (a folder, or a
// file naming the folder of a linked worktree, whose `commondir` names the shared one), and the
// folder they share. None when the layout is not one of these.
std::optional<RepositoryFiles> repository_files(const std::string& root) {
  const fs::path dot_git = fs::path(root) / ".git";
  std::error_code error;
  fs::path git_dir;
  if (fs::is_directory(dot_git, error)) {
    git_dir = dot_git;
  } else {
    std::string link;
    // In /w, a `.git` file holding "gitdir: /r/.git/worktrees/x" gives that folder; a relative
    // name would start from /w. A missing `.git` ends here too, with none.
    if (read_whole(dot_git, link) != Reading::Read || !link.starts_with("gitdir: ")) return std::nullopt;
    git_dir = resolve(root, trim_line_end(link.substr(8)));
  }
  fs::path common_dir = git_dir;
  std::string common;
  switch (read_whole(git_dir / "commondir", common)) {
    case Reading::Missing: break;
    // A relative `commondir` starts from the worktree's own git folder: "../.." in
    // /r/.git/worktrees/x leads to /r/.git.
    case Reading::Read: common_dir = resolve(git_dir, trim_line_end(common)); break;
    case Reading::Unreadable: return std::nullopt;
  }
  return RepositoryFiles{{{common_dir / "config", true}, {git_dir / "config.worktree"}}, common_dir};
}

// One file's part of the settings: its identity on disk and its content, or that it is missing.
struct FileReading {
  Reading state = Reading::Missing;
  std::string text;
};

// Puts the file's identity before its content, so that a rewrite with the same bytes still shows
// through its change times. A file gone by the time of the stat counts as unreadable, not missing.
FileReading read_with_identity(const fs::path& file) {
  FileReading reading;
  reading.state = read_whole(file, reading.text);
  if (reading.state != Reading::Read) return reading;
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return {Reading::Unreadable, {}};
  const std::string identity = std::to_string(info.st_ino) + " " + std::to_string(info.st_size) + " " +
                               std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + " " +
                               std::to_string(info.st_ctim.tv_sec) + "." + std::to_string(info.st_ctim.tv_nsec);
  reading.text = identity + "\n" + reading.text;
  return reading;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool folder_has_entries(const fs::path& folder) {
  std::error_code error;
  const fs::directory_iterator entries(folder, error);
  // A folder that is not there holds nothing; another error counts as having entries, which
  // withholds the fingerprint.
  if (error) return error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory;
  return entries != fs::directory_iterator();
}

// Writes path, length and text, so that neighbouring files cannot run together. A missing file
// adds "-" with length 1, and the "+" before content keeps a file that was read distinct from it.
void add_to_fingerprint(std::string& fingerprint, const fs::path& file, const FileReading& reading) {
  const std::string text = reading.state == Reading::Missing ? std::string("-") : "+" + reading.text;
  fingerprint += file.string() + '\0' + std::to_string(text.size()) + '\0' + text;
}

}  // namespace

UpstreamSettings read_upstream_settings(const std::string& root) {
  UpstreamSettings settings;
  // These can point git at another repository or add settings that no file shows, so the defaults
  // stand: an upstream is possible and there is no fingerprint.
  for (const char* name : {"GIT_DIR", "GIT_COMMON_DIR", "GIT_CONFIG_PARAMETERS", "GIT_CONFIG_COUNT"})
    if (env_var(name)) return settings;
  auto repository = repository_files(root);
  if (!repository) return settings;
  auto files = std::move(repository->config);
  for (auto& file : user_config_files()) files.push_back(std::move(file));

  // A shallow file named by the environment affects which commits are reachable, not whether an
  // upstream is configured, so it costs only the fingerprint.
  bool may = false, certain = !env_var("GIT_SHALLOW_FILE");
  std::string fingerprint;
  for (const auto& file : files) {
    const FileReading reading = read_with_identity(file.path);
    switch (reading.state) {
      case Reading::Missing: may = may || file.required; break;
      case Reading::Unreadable: may = true, certain = false; break;
      case Reading::Read: {
        // The identity in front of the content holds no letters, so it cannot cause a match below.
        const std::string text = lower(reading.text);
        const bool include = text.find("include") != std::string::npos;
        // A plain word search that errs towards true: a [mergetool] section matches just as a
        // branch's merge key does.
        may = may || include || text.find("merge") != std::string::npos;
        certain = certain && !include;
        break;
      }
    }
    add_to_fingerprint(fingerprint, file.path, reading);
  }
  settings.may_name_upstream = may;
  // What a commit reaches also depends on the shallow boundary and on grafts; remotes described
  // by files of their own (the old layout) decide how a branch's upstream maps to a ref.
  for (const fs::path file : {repository->common_dir / "shallow", repository->common_dir / "info" / "grafts"}) {
    const FileReading reading = read_with_identity(file);
    certain = certain && reading.state != Reading::Unreadable;
    add_to_fingerprint(fingerprint, file, reading);
  }
  for (const char* folder : {"remotes", "branches"}) certain = certain && !folder_has_entries(repository->common_dir / folder);
  if (certain) settings.fingerprint = std::move(fingerprint);
  return settings;
}

}  // namespace korvane
