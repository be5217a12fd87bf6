// Commands not built yet: declared with their parameters, answered "não implementado".
#include "commands/all_commands.h"

namespace korvane {

class Watchers;

std::vector<CommandSpec> files_commands() {
  using namespace param;
  return {
      {"file_read", CommandMode::Async, {text("path")}, nullptr},
      {"file_unwatch", CommandMode::Sync, {window(), state<Watchers>("watchers", "Watchers"), text("path")}, nullptr},
      {"file_watch", CommandMode::Sync, {window(), state<Watchers>("watchers", "Watchers"), text("path")}, nullptr},
      {"file_write", CommandMode::Sync, {state<Watchers>("watchers", "Watchers"), text("path"), text("text"), pending_record("options", "WriteOptions")}, nullptr},
      {"fs_create_dir", CommandMode::Sync, {text("root"), text("parent"), text("name")}, nullptr},
      {"fs_create_file", CommandMode::Sync, {text("root"), text("parent"), text("name")}, nullptr},
      {"fs_delete", CommandMode::Async, {text("root"), text("path")}, nullptr},
      {"fs_list_dir", CommandMode::Async, {state<Watchers>("watchers", "Watchers"), text("root"), text("dir")}, nullptr},
      {"fs_rename", CommandMode::Sync, {text("root"), text("path"), text("newName")}, nullptr},
      {"fs_tree", CommandMode::Async, {state<Watchers>("watchers", "Watchers"), text("root")}, nullptr},
      {"project_unwatch", CommandMode::Sync, {window(), state<Watchers>("watchers", "Watchers"), text("root")}, nullptr},
      {"project_watch", CommandMode::Sync, {window(), state<Watchers>("watchers", "Watchers"), text("root")}, nullptr},
  };
}

}  // namespace korvane
