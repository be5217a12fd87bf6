// Commands not built yet: declared with their parameters, answered "não implementado".
#include "commands/all_commands.h"

namespace korvane {

class Store;

std::vector<CommandSpec> store_commands() {
  using namespace param;
  return {
      {"conversation_append", CommandMode::Async, {state<Store>("store", "Store"), text("conversationId"), json_list("items"), opt_boolean("gap")}, nullptr},
      {"conversation_delete", CommandMode::Async, {state<Store>("store", "Store"), opt_text("conversationId"), int64("rowId")}, nullptr},
      {"conversation_read", CommandMode::Async, {state<Store>("store", "Store"), text("conversationId")}, nullptr},
      {"history_list", CommandMode::Async, {state<Store>("store", "Store"), opt_text("project")}, nullptr},
      {"history_record_run", CommandMode::Async, {state<Store>("store", "Store"), pending_record("record", "RunRecord")}, nullptr},
      {"history_record_session", CommandMode::Async, {state<Store>("store", "Store"), pending_record("record", "SessionRecord")}, nullptr},
      {"history_update_run", CommandMode::Async, {state<Store>("store", "Store"), int64("id"), pending_record("update", "RunUpdate")}, nullptr},
      {"prefs_get", CommandMode::Sync, {state<Store>("store", "Store"), text("key")}, nullptr},
      {"prefs_set", CommandMode::Sync, {state<Store>("store", "Store"), text("key"), json("value")}, nullptr},
      {"projects_recent", CommandMode::Sync, {state<Store>("store", "Store")}, nullptr},
      {"projects_remove", CommandMode::Sync, {state<Store>("store", "Store"), text("path")}, nullptr},
      {"projects_touch", CommandMode::Sync, {state<Store>("store", "Store"), text("path")}, nullptr},
  };
}

}  // namespace korvane
