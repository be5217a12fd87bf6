/*
 * Reads and clears the detached copy's marker, and derives the launch origin from it or from the
 * desktop's variables.
 */
#include "startup/launch_mode.h"

#include "platform/environment.h"
#include "util/white_space.h"

namespace korvane {
namespace {

bool holds_text(const char* name) {
  auto value = env_text(name);
  return value && !is_blank(*value);
}

}  // namespace

bool take_detached_flag() {
  auto value = env_text(kDetachedVariable);
  unset_env_var(kDetachedVariable);
  return value && !value->empty();
}

LaunchOrigin decide_launch_origin(bool detached) {
  // Checked first, so the marker wins even when a desktop variable is set too.
  if (detached) return LaunchOrigin::Terminal;
  if (holds_text("DESKTOP_STARTUP_ID") || holds_text("XDG_ACTIVATION_TOKEN")) return LaunchOrigin::Menu;
  return LaunchOrigin::Direto;
}

}  // namespace korvane
