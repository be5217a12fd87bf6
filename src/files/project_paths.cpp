#include "files/project_paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace korvane {
namespace {

std::string outside(std::string_view path) { return "caminho `" + std::string(path) + "` fora do projeto"; }

bool has_dotdot_component(std::string_view path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// The names of `path` without empty and "." components.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> names;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    auto name = path.substr(start, end - start);
    if (!name.empty() && name != ".") names.push_back(name);
    start = end + 1;
  }
  return names;
}

enum class Kind { Missing, Folder, File, Other };

// What `path` is, links followed.
Kind kind_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Kind::Missing;
  if (S_ISDIR(st.st_mode)) return Kind::Folder;
  if (S_ISREG(st.st_mode)) return Kind::File;
  return Kind::Other;
}

}  // namespace

std::string system_message(int error_number) { return std::strerror(error_number); }

std::optional<std::string> check_path_lexical(std::string_view path) {
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos || has_dotdot_component(path))
    return outside(path);
  return std::nullopt;
}

Result<std::string> canonicalize(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return Failure{system_message(EINVAL)};
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(std::string(path).c_str(), nullptr), &std::free);
  if (!resolved) return Failure{system_message(errno)};
  return std::string(resolved.get());
}

Result<std::string> canonical_root(std::string_view root) {
  if (auto refused = check_path_lexical(root)) return Failure{*refused};
  auto canonical = canonicalize(root);
  if (!canonical) return Failure{"raiz `" + std::string(root) + "` inacessível: " + canonical.error()};
  return canonical;
}

Result<std::string> resolve_dir_in_root(std::string_view root, std::string_view dir) {
  auto canonical_project = canonical_root(root);
  if (!canonical_project) return canonical_project;
  if (auto refused = check_path_lexical(dir)) return Failure{*refused};
  auto folder = canonicalize(dir);
  if (!folder) return Failure{"pasta `" + std::string(dir) + "` inacessível: " + folder.error()};
  if (!path_is_within_root(*folder, *canonical_project)) return Failure{outside(dir)};
  if (kind_of(*folder) != Kind::Folder) return Failure{"`" + std::string(dir) + "` não é uma pasta"};
  return folder;
}

Result<std::string> resolve_item_in_root(std::string_view root, std::string_view path) {
  auto canonical_project = canonical_root(root);
  if (!canonical_project) return canonical_project;
  if (auto refused = check_path_lexical(path)) return Failure{*refused};
  auto names = components(path);
  if (names.empty()) return Failure{outside(path)};
  std::string parent;
  for (std::size_t i = 0; i + 1 < names.size(); ++i) parent += "/" + std::string(names[i]);
  if (parent.empty()) parent = "/";
  auto canonical_parent = canonicalize(parent);
  if (!canonical_parent) return Failure{"pasta `" + parent + "` inacessível: " + canonical_parent.error()};
  std::string item = join_path(*canonical_parent, names.back());
  if (!path_is_within_root(item, *canonical_project)) return Failure{outside(path)};
  if (item == *canonical_project) return Failure{"operação recusada na raiz do projeto `" + std::string(path) + "`"};
  return item;
}

Result<std::string> canonical_file(std::string_view path) {
  auto canonical = canonicalize(path);
  if (!canonical) return Failure{"arquivo `" + std::string(path) + "` inacessível: " + canonical.error()};
  if (kind_of(*canonical) != Kind::File) return Failure{"`" + std::string(path) + "` não é um arquivo"};
  return canonical;
}

Result<std::vector<DirEntry>> read_dir_entries(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return Failure{system_message(errno)};
  std::vector<DirEntry> entries;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) break;
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool is_folder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st {};
      is_folder = ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    entries.push_back({std::string(name), is_folder});
  }
  const int read_error = errno;
  ::closedir(dir);
  if (read_error != 0) return Failure{system_message(read_error)};
  return entries;
}

bool path_is_within_root(std::string_view path, std::string_view root) {
  if (root == "/") return !path.empty() && path.front() == '/';
  if (path.size() < root.size() || path.substr(0, root.size()) != root) return false;
  return path.size() == root.size() || path[root.size()] == '/';
}

std::string relative_to_root(std::string_view path, std::string_view root) {
  std::string_view rest = path.substr(std::min(root.size(), path.size()));
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  return std::string(rest);
}

std::string join_path(std::string_view base, std::string_view name) {
  std::string joined(base);
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

}  // namespace korvane
