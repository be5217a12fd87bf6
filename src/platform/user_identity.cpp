/*
 * Looks up the effective user in the system's user database, with a local buffer that grows as
 * needed.
 */
#include "platform/user_identity.h"

#include <errno.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace korvane {

std::optional<std::string> current_user_name() {
  const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
  passwd entry{};
  passwd* found = nullptr;
  int rc;
  // ERANGE means the buffer is too small: 4096 becomes 8192 and so on, until it reaches 1 MiB and
  // the error stands.
  while ((rc = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE && buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  if (rc != 0 || found == nullptr) return std::nullopt;
  if (found->pw_name == nullptr || found->pw_name[0] == '\0') return std::nullopt;
  return std::string(found->pw_name);
}

}  // namespace korvane
