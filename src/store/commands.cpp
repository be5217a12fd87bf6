// The store's commands: preferences, recent projects, history and conversation files.
#include "commands/all_commands.h"
#include "store/clock.h"
#include "store/prefs.h"
#include "store/recent_projects.h"
#include "store/store.h"

namespace korvane {
namespace {

CommandAnswer prefs_get_body(CommandContext& c) {
  auto value = read_pref(*c.state<Store>(), c.text("key"));
  if (!value) return CommandAnswer::error(value.error());
  return CommandAnswer::json(*value);
}

// Stores the value, then tells every window, with the value as it was sent.
CommandAnswer prefs_set_body(CommandContext& c) {
  const std::string& key = c.text("key");
  const nlohmann::json& value = c.json("value");
  if (auto written = write_pref(*c.state<Store>(), key, value); !written) return CommandAnswer::error(written.error());
  c.app().emit_all("prefs://changed", nlohmann::json{{"key", key}, {"value", value}});
  return CommandAnswer::null();
}

CommandAnswer projects_recent_body(CommandContext& c) {
  auto projects = projects_recent(*c.state<Store>());
  if (!projects) return CommandAnswer::error(projects.error());
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& p : *projects) list.push_back({{"path", p.path}, {"lastOpenedAt", p.last_opened_at}});
  return CommandAnswer::json(list);
}

// Records the path exactly as received, opened now.
CommandAnswer projects_touch_body(CommandContext& c) {
  const auto now = static_cast<std::int64_t>(now_unix_secs());
  if (auto touched = projects_touch(*c.state<Store>(), c.text("path"), now); !touched)
    return CommandAnswer::error(touched.error());
  return CommandAnswer::null();
}

CommandAnswer projects_remove_body(CommandContext& c) {
  if (auto removed = projects_remove(*c.state<Store>(), c.text("path")); !removed)
    return CommandAnswer::error(removed.error());
  return CommandAnswer::null();
}

}  // namespace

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
      {"prefs_get", CommandMode::Sync, {state<Store>("store", "Store"), text("key")}, prefs_get_body},
      {"prefs_set", CommandMode::Sync, {state<Store>("store", "Store"), text("key"), json("value")}, prefs_set_body},
      {"projects_recent", CommandMode::Sync, {state<Store>("store", "Store")}, projects_recent_body},
      {"projects_remove", CommandMode::Sync, {state<Store>("store", "Store"), text("path")}, projects_remove_body},
      {"projects_touch", CommandMode::Sync, {state<Store>("store", "Store"), text("path")}, projects_touch_body},
  };
}

}  // namespace korvane
