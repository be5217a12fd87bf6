/*
 * Walks the variable list, unsets each one that is set and joins their names into one log line,
 * with a comma only between names.
 */
#include "shell/desktop/remote_inspector_environment.h"

#include "platform/environment.h"

namespace korvane {

std::optional<std::string> close_remote_inspector() {
  std::string ignored;
  for (const auto name : kRemoteInspectorVariables) {
    const std::string variable(name);
    if (!env_var(variable)) continue;
    unset_env_var(variable);
    ignored += (ignored.empty() ? "" : ", ") + variable;
  }
  if (ignored.empty()) return std::nullopt;
  return "inspetor remoto não aberto: ignoradas " + ignored;
}

}  // namespace korvane
