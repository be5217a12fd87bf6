#include "platform/atomic_write.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace korvane {
namespace {

std::string message(int error) { return std::strerror(error); }

// The refusal of a save that would lose `what` of the file.
std::string cannot_keep(const std::string& path, const std::string& what) {
  return "não é possível salvar " + path + " mantendo " + what + " do arquivo";
}

// The refusal of a save whose folder lets this process neither create the temporary file nor
// put it in the target's place (a read-only folder, a sticky folder of another user's file).
std::string folder_refuses(const std::string& path, const std::string& folder) {
  return "não é possível salvar " + path + ": a pasta " + folder +
         " não permite criar o arquivo temporário do salvamento";
}

bool refused_by_folder(int error) { return error == EACCES || error == EPERM; }

// Follows `path` through symbolic links to the file that holds the content (which may not
// exist yet). Answers the final path or an error number.
int resolve_links(std::string path, std::string& resolved) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      resolved = path;
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      resolved = path;
      return 0;
    }
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
    if (length < 0) return errno;
    std::string next(target, static_cast<std::size_t>(length));
    if (next.empty() || next.front() != '/') {
      const auto slash = path.rfind('/');
      next = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + next;
    }
    path = std::move(next);
  }
  return ELOOP;
}

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens a new temporary file beside `target` with `mode` (less the umask); answers its
// descriptor (or -1) and its path.
int create_temporary(const std::string& target, mode_t mode, std::string& temporary) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  const std::string folder = folder_of(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
    std::string name = "." + name_of(target);
    if (name.size() > 200) name.resize(200);
    temporary = folder + "/" + name + "." + suffix + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// Gives the new file the target's owner, group and mode. Only root may give a file to another
// user: for another user's file the group alone is kept, so that the group's members keep the
// file and the saver's own group does not gain it. Answers why not, or nothing.
std::optional<std::string> take_target_attributes(int fd, const struct stat& target, const std::string& path) {
  if (::fchown(fd, target.st_uid, target.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), target.st_gid) != 0)
    return cannot_keep(path, "o grupo");
  // The mode comes after the owner because a change of owner clears the set-id bits.
  if (::fchmod(fd, target.st_mode & 07777) != 0) return message(errno);
  return std::nullopt;
}

constexpr const char* kAccessAcl = "system.posix_acl_access";

// The extended attributes a save carries over to the new file: the access ACL and the user's
// own attributes. Other namespaces belong to the system (security labels, capabilities) and
// are left to it.
bool carried_attribute(std::string_view name) { return name == kAccessAcl || name.starts_with("user."); }

std::string attribute_kind(std::string_view name) {
  return name == kAccessAcl ? "a lista de controle de acesso (ACL)" : "os atributos estendidos";
}

// The names of the extended attributes of `file` (not followed if a link), or the error number.
int attribute_names(const std::string& file, std::vector<std::string>& names) {
  std::string list;
  for (;;) {
    const ssize_t size = ::llistxattr(file.c_str(), nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? 0 : errno;
    list.resize(static_cast<std::size_t>(size));
    const ssize_t got = size == 0 ? 0 : ::llistxattr(file.c_str(), list.data(), list.size());
    if (got >= 0) {
      list.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return errno;  // the list grew in between: ask its size again
  }
  for (std::size_t start = 0; start < list.size();) {
    const std::size_t end = list.find('\0', start);
    names.emplace_back(list.substr(start, end - start));
    start = end == std::string::npos ? list.size() : end + 1;
  }
  return 0;
}

// The value of one extended attribute of `file`, or the error number (ENODATA: it is gone).
int attribute_value(const std::string& file, const std::string& name, std::string& value) {
  for (;;) {
    const ssize_t size = ::lgetxattr(file.c_str(), name.c_str(), nullptr, 0);
    if (size < 0) return errno;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = size == 0 ? 0 : ::lgetxattr(file.c_str(), name.c_str(), value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return 0;
    }
    if (errno != ERANGE) return errno;
  }
}

// Gives the new file the target's access ACL and user attributes, so that whoever the ACL lets
// in keeps the file and what tools noted on it stays. A new file in a folder with a default ACL
// inherits that ACL: when the target has none, it is taken off again. Answers why not, or nothing.
std::optional<std::string> take_target_extended_attributes(int fd, const std::string& target, const std::string& path) {
  std::vector<std::string> names;
  if (attribute_names(target, names) != 0) return cannot_keep(path, "os atributos estendidos");
  bool has_acl = false;
  for (const auto& name : names) {
    if (!carried_attribute(name)) continue;
    std::string value;
    if (const int error = attribute_value(target, name, value)) {
      if (error == ENODATA) continue;
      return cannot_keep(path, attribute_kind(name));
    }
    if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0) return cannot_keep(path, attribute_kind(name));
    has_acl = has_acl || name == kAccessAcl;
  }
  if (!has_acl && ::fremovexattr(fd, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP)
    return cannot_keep(path, attribute_kind(kAccessAcl));
  return std::nullopt;
}

void sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::optional<std::string> atomic_write_file(const std::string& path, std::string_view bytes,
                                             const BeforeRename& before_rename) {
  if (path.empty() || path.find('\0') != std::string::npos) return message(EINVAL);
  std::string target;
  if (int error = resolve_links(path, target)) return message(error);

  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists) {
    if (S_ISDIR(existing.st_mode)) return message(EISDIR);
    if (!S_ISREG(existing.st_mode)) return message(EINVAL);
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return message(errno);
  }

  // While the new content is written the temporary file is private: an existing target may be
  // private too (a key, an `.env`), and its own mode is given only once the content is whole.
  std::string temporary;
  const int fd = create_temporary(target, exists ? 0600 : 0666, temporary);
  if (fd < 0) return refused_by_folder(errno) ? folder_refuses(path, folder_of(target)) : message(errno);
  std::optional<std::string> failure;
  if (const int error = write_all(fd, bytes)) failure = message(error);
  if (!failure && before_rename) before_rename(temporary);
  if (!failure && exists) failure = take_target_attributes(fd, existing, path);
  if (!failure && exists) failure = take_target_extended_attributes(fd, target, path);
  if (!failure && ::fsync(fd) != 0) failure = message(errno);
  if (::close(fd) != 0 && !failure) failure = message(errno);
  if (!failure && ::rename(temporary.c_str(), target.c_str()) != 0)
    failure = refused_by_folder(errno) ? folder_refuses(path, folder_of(target)) : message(errno);
  if (failure) {
    ::unlink(temporary.c_str());
    return failure;
  }
  sync_folder(folder_of(target));
  return std::nullopt;
}

}  // namespace korvane
