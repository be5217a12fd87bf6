#include "shell/desktop/inspector_environment.h"

#include <span>

#include "platform/environment.h"

namespace korvane {
namespace {

// Unsets each of `variables` that is set; answers "<what>: ignoradas A, B" naming them, or
// nothing when none was set.
std::optional<std::string> unset_variables(std::span<const std::string_view> variables, const std::string& what) {
  std::string ignored;
  for (const auto name : variables) {
    const std::string variable(name);
    if (!env_var(variable)) continue;
    unset_env_var(variable);
    ignored += (ignored.empty() ? "" : ", ") + variable;
  }
  if (ignored.empty()) return std::nullopt;
  return what + ": ignoradas " + ignored;
}

}  // namespace

std::optional<std::string> close_remote_inspector() {
  return unset_variables(kRemoteInspectorVariables, "inspetor remoto não aberto");
}

std::optional<std::string> close_gtk_inspector() {
  return unset_variables(kGtkInspectorVariables, "inspetor do GTK não aberto");
}

}  // namespace korvane
