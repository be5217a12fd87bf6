#include "files/item_operations.h"

#include <cerrno>
#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "files/project_paths.h"

namespace korvane {
namespace {

// The name with tab, CR and LF as \t \r \n, other control characters as \u{hex}, quotes
// preceded by a backslash.
std::string escaped(std::string_view name) {
  std::string out;
  for (unsigned char c : name) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '"': out += "\\\""; break;
      case '\'': out += "\\'"; break;
      case '\\': out += "\\\\"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char code[16];
          std::snprintf(code, sizeof code, "\\u{%x}", c);
          out += code;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

std::string last_name_of(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string with_last_name(std::string_view path, std::string_view name) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const auto slash = path.rfind('/');
  return std::string(path.substr(0, slash == std::string_view::npos ? 0 : slash + 1)) + std::string(name);
}

std::string parent_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Moves `from` to `to` unless `to` exists. File systems without the no-replace flag (network and
// some user-space ones) refuse it with EINVAL; there the plain rename follows the caller's own
// existence check, which is as close as they allow.
int rename_no_replace(const std::string& from, const std::string& to) {
  if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 1u /* RENAME_NOREPLACE */) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  return ::rename(from.c_str(), to.c_str());
}

// Removes everything inside the open folder `dir_fd` and then the entry `name` of `parent_fd`.
// Every step works relative to an opened folder with O_NOFOLLOW, so a link swapped in for a
// folder is removed as a link and never entered.
int remove_tree_at(int parent_fd, const char* name) {
  const int fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOTDIR || errno == ELOOP) return ::unlinkat(parent_fd, name, 0) == 0 ? 0 : errno;
    return errno;
  }
  // A read-only folder keeps its entries only from others: its owner, who deletes it whole,
  // may lift the mark first (when that fails, the removal below says why).
  struct stat st {};
  if (::fstat(fd, &st) == 0 && (st.st_mode & (S_IWUSR | S_IXUSR)) != (S_IWUSR | S_IXUSR))
    ::fchmod(fd, (st.st_mode & 07777) | S_IWUSR | S_IXUSR);
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      if (errno) error = errno;
      break;
    }
    const std::string_view entry_name = entry->d_name;
    if (entry_name == "." || entry_name == "..") continue;
    if (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN) {
      if ((error = remove_tree_at(fd, entry->d_name))) break;
    } else if (::unlinkat(fd, entry->d_name, 0) != 0 && errno != ENOENT) {
      error = errno;
      break;
    }
  }
  ::closedir(dir);
  if (error) return error;
  return ::unlinkat(parent_fd, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

}  // namespace

std::optional<std::string> validate_item_name(std::string_view name) {
  if (name.empty()) return "nome inválido: vazio";
  if (name.find_first_of("/\\") != std::string_view::npos)
    return "nome inválido `" + std::string(name) + "`: contém separador de caminho";
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return "nome inválido `" + escaped(name) + "`: contém caractere de controle";
  if (name == "." || name == "..") return "nome inválido `" + std::string(name) + "`";
  return std::nullopt;
}

Result<std::string> create_file_in_project(std::string_view root, std::string_view parent, std::string_view name) {
  if (auto invalid = validate_item_name(name)) return Failure{*invalid};
  auto folder = resolve_dir_in_root(root, parent);
  if (!folder) return folder;
  const std::string target = join_path(*folder, name);
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return Failure{"não foi possível criar o arquivo `" + std::string(name) + "`: " + system_message(errno)};
  ::close(fd);
  return join_path(parent, name);
}

Result<std::string> create_folder_in_project(std::string_view root, std::string_view parent, std::string_view name) {
  if (auto invalid = validate_item_name(name)) return Failure{*invalid};
  auto folder = resolve_dir_in_root(root, parent);
  if (!folder) return folder;
  const std::string target = join_path(*folder, name);
  if (::mkdir(target.c_str(), 0777) != 0)
    return Failure{"não foi possível criar a pasta `" + std::string(name) + "`: " + system_message(errno)};
  return join_path(parent, name);
}

Result<std::string> rename_in_project(std::string_view root, std::string_view path, std::string_view new_name) {
  if (auto invalid = validate_item_name(new_name)) return Failure{*invalid};
  auto item = resolve_item_in_root(root, path);
  if (!item) return item;
  struct stat st {};
  if (::lstat(item->c_str(), &st) != 0)
    return Failure{"item `" + std::string(path) + "` inacessível: " + system_message(errno)};
  if (last_name_of(*item) == new_name) return std::string(path);
  const std::string target = join_path(parent_of(*item), new_name);
  const std::string taken = "já existe um item chamado `" + std::string(new_name) + "` nesta pasta";
  if (::lstat(target.c_str(), &st) == 0) return Failure{taken};
  if (rename_no_replace(*item, target) != 0) {
    if (errno == EEXIST) return Failure{taken};
    return Failure{"não foi possível renomear `" + std::string(path) + "`: " + system_message(errno)};
  }
  return with_last_name(path, new_name);
}

std::optional<std::string> remove_item_no_follow(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return system_message(errno);
  const int parent_fd = ::open(parent_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent_fd < 0) return system_message(errno);
  const std::string name = last_name_of(path);
  int error = 0;
  if (S_ISDIR(st.st_mode)) error = remove_tree_at(parent_fd, name.c_str());
  else if (::unlinkat(parent_fd, name.c_str(), 0) != 0) error = errno;
  ::close(parent_fd);
  if (error) return system_message(error);
  return std::nullopt;
}

std::optional<std::string> delete_in_project(std::string_view root, std::string_view path) {
  auto item = resolve_item_in_root(root, path);
  if (!item) return item.error();
  struct stat st {};
  if (::lstat(item->c_str(), &st) != 0) return "item `" + std::string(path) + "` inacessível: " + system_message(errno);
  if (auto error = remove_item_no_follow(*item)) return "não foi possível excluir `" + std::string(path) + "`: " + *error;
  return std::nullopt;
}

}  // namespace korvane
