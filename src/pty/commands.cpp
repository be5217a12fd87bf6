// Commands not built yet: declared with their parameters, answered "não implementado".
#include "commands/all_commands.h"

namespace korvane {

class PtyRegistry;
class Store;

std::vector<CommandSpec> pty_commands() {
  using namespace param;
  return {
      {"pty_home_dir", CommandMode::Sync, {}, nullptr},
      {"pty_kill", CommandMode::Sync, {state<PtyRegistry>("pty", "PtyRegistry"), uint64("id")}, nullptr},
      {"pty_open", CommandMode::Sync, {window(), state<Store>("store", "Store"), state<PtyRegistry>("pty", "PtyRegistry"), pending_record("options", "PtyOpenOptions")}, nullptr},
      {"pty_resize", CommandMode::Sync, {state<PtyRegistry>("pty", "PtyRegistry"), uint64("id"), uint16("cols"), uint16("rows")}, nullptr},
      {"pty_write", CommandMode::Sync, {state<PtyRegistry>("pty", "PtyRegistry"), uint64("id"), text("data")}, nullptr},
  };
}

}  // namespace korvane
