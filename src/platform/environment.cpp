/*
 * Reads and removes environment variables, handing values out as copies that later changes to the
 * environment cannot disturb.
 */
#include "platform/environment.h"

#include <cstdlib>

#include "util/utf8.h"

namespace korvane {

std::optional<std::string> env_var(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> env_text(const std::string& name) {
  auto value = env_var(name);
  // A value that is not UTF-8 looks the same to the caller as an unset variable.
  if (value && !is_valid_utf8(*value)) return std::nullopt;
  return value;
}

void unset_env_var(const std::string& name) { unsetenv(name.c_str()); }

}  // namespace korvane
