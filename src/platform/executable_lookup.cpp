/*
 * Turns a program name into an absolute path by testing candidates with stat and access. A name
 * with a slash is checked as it stands, and a bare one is tried in each accepted folder of the
 * search path, in order.
 */
#include "platform/executable_lookup.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/absolute_search_path.h"

namespace korvane {
namespace {

// Zero when `path` is an executable regular file, else the error number saying why not.
int executable_file_error(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno;
  // Folders can carry the execute permission too, so access alone would accept one.
  if (!S_ISREG(st.st_mode)) return EACCES;
  return ::access(path.c_str(), X_OK) == 0 ? 0 : errno;
}

}  // namespace

std::string process_search_path() {
  // A PATH that is set but empty is returned as it is; the default applies only when it is unset.
  if (const char* path = std::getenv("PATH")) return path;
  return system_search_path();
}

Result<std::string> find_executable(std::string_view name, std::string_view search_path) {
  // A name with a null byte would be cut short at that byte when passed on as a C string.
  if (name.empty() || name.find('\0') != std::string_view::npos) return Failure{"nome de programa inválido"};
  if (name.find('/') != std::string_view::npos) {
    if (name.front() != '/') return Failure{"caminho relativo recusado"};
    const std::string path(name);
    if (const int error = executable_file_error(path)) return Failure{std::strerror(error)};
    return path;
  }
  std::size_t start = 0;
  while (start <= search_path.size()) {
    // After the last ':' find answers npos, which min turns into the text's length. For "/a:/b"
    // the entries are 0 to 2 and 3 to 5; `start` then becomes 6, past the size of 5, and the loop
    // ends.
    const std::size_t end = std::min(search_path.find(':', start), search_path.size());
    const std::string_view folder = search_path.substr(start, end - start);
    start = end + 1;
    if (!is_fixed_search_folder(folder)) continue;
    std::string candidate(folder);
    if (candidate.back() != '/') candidate += '/';
    candidate += name;
    if (executable_file_error(candidate) == 0) return candidate;
  }
  return Failure{"não encontrado em nenhuma pasta absoluta do PATH"};
}

}  // namespace korvane
