// The store's commands: preferences, recent projects, history and conversation files.
#include "commands/all_commands.h"
#include "store/clock.h"
#include "store/conversation_files.h"
#include "store/data_dir.h"
#include "store/history_list.h"
#include "store/prefs.h"
#include "store/run_history.h"
#include "store/recent_projects.h"
#include "store/session_history.h"
#include "store/store.h"
#include "worktree/worktree_records.h"

namespace korvane {
namespace {

CommandAnswer prefs_get_body(CommandContext& c) {
  // The reader's failure text becomes the command's error unchanged.
  auto value = read_pref(*c.state<Store>(), c.text("key"));
  if (!value) return CommandAnswer::error(value.error());
  return CommandAnswer::json(*value);
}

// Stores the value, then tells every window, with the value as it was sent.
CommandAnswer prefs_set_body(CommandContext& c) {
  const std::string& key = c.text("key");
  const nlohmann::json& value = c.json("value");
  // The write comes before the event: when it fails, the command returns here and no window is
  // told of a value that was not stored.
  if (auto written = write_pref(*c.state<Store>(), key, value); !written) return CommandAnswer::error(written.error());
  c.app().emit_all("prefs://changed", nlohmann::json{{"key", key}, {"value", value}});
  return CommandAnswer::null();
}

CommandAnswer projects_recent_body(CommandContext& c) {
  auto projects = projects_recent(*c.state<Store>());
  if (!projects) return CommandAnswer::error(projects.error());
  // Made an array explicitly, since a default JSON value is null: with no recent projects the loop
  // adds nothing and the answer must still be [].
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  // The ordered type keeps path ahead of lastOpenedAt in the text.
  for (const auto& p : *projects) list.push_back({{"path", p.path}, {"lastOpenedAt", p.last_opened_at}});
  return CommandAnswer::json(list);
}

// Records the path exactly as received, opened now.
CommandAnswer projects_touch_body(CommandContext& c) {
  // The time is taken here and passed in as a signed count, the type the clock's unsigned reading
  // must be cast to.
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

CommandAnswer history_list_body(CommandContext& c) {
  // An absent project is passed on as none, which lists the owner's rows over every project.
  auto listing = list_history(*c.state<Store>(), c.opt_text("project"));
  if (!listing) return CommandAnswer::error(listing.error());
  // The listing is already finished JSON text, so it is moved into the answer instead of being
  // parsed and written out again.
  return CommandAnswer{CommandAnswer::Kind::Json, std::move(*listing)};
}

CommandAnswer history_record_run_body(CommandContext& c) {
  // The worktree lookup is handed over as a function. Success answers the new row's id, which a
  // later history_update_run needs as its "id".
  auto id = record_run(*c.state<Store>(), c.record<RunRecord>("record"), worktree_main_project);
  return id ? CommandAnswer::json(nlohmann::json(*id)) : CommandAnswer::error(id.error());
}

CommandAnswer history_record_session_body(CommandContext& c) {
  auto id = record_session(*c.state<Store>(), c.record<SessionRecord>("record"), worktree_main_project);
  return id ? CommandAnswer::json(nlohmann::json(*id)) : CommandAnswer::error(id.error());
}

// Answers null rather than an id, because the caller named the row itself.
CommandAnswer history_update_run_body(CommandContext& c) {
  auto updated = update_run(*c.state<Store>(), c.int64("id"), c.record<RunUpdate>("update"));
  return updated ? CommandAnswer::null() : CommandAnswer::error(updated.error());
}

// Runs a conversation command's work with the data directory; an abnormal end of the work is
// answered with the command's own text.
template <class Work>
CommandAnswer with_data_dir(const char* abnormal, Work work) {
  // Resolved anew for each command and before the work starts: without a folder the work does not
  // run at all.
  auto dir = data_dir();
  if (!dir) return CommandAnswer::error("pasta de dados do app indisponível: " + dir.error());
  try {
    // A failure the work returns as an answer passes through here untouched, with its own text;
    // the abnormal prefix is put only before the text of a thrown exception.
    return work(*dir);
  } catch (const std::exception& e) {
    return CommandAnswer::error(std::string(abnormal) + e.what());
  }
}

CommandAnswer conversation_read_body(CommandContext& c) {
  // The work may capture by reference because with_data_dir calls it before returning and does not
  // keep it.
  return with_data_dir("falha ao ler o histórico da conversa: ", [&](const std::filesystem::path& dir) {
    auto transcript = read_conversation(*c.state<Store>(), dir, c.text("conversationId"));
    if (!transcript) return CommandAnswer::error(transcript.error());
    nlohmann::ordered_json answer;
    // Set before the loop so that a transcript with no items answers "items": [] and not a missing
    // key.
    answer["items"] = nlohmann::ordered_json::array();
    for (const auto& item : transcript->items) answer["items"].push_back(nlohmann::ordered_json(item));
    answer["incomplete"] = transcript->incomplete;
    return CommandAnswer::json(answer);
  });
}

CommandAnswer conversation_append_body(CommandContext& c) {
  return with_data_dir("falha ao gravar o histórico da conversa: ", [&](const std::filesystem::path& dir) {
    // An absent gap counts as false, so the mark is then set only if the write fails.
    auto appended = append_conversation(*c.state<Store>(), dir, c.text("conversationId"), c.json("items"),
                                        c.opt_boolean("gap").value_or(false));
    return appended ? CommandAnswer::null() : CommandAnswer::error(appended.error());
  });
}

CommandAnswer conversation_delete_body(CommandContext& c) {
  return with_data_dir("falha ao excluir a conversa: ", [&](const std::filesystem::path& dir) {
    // With a conversationId the rowId plays no part in choosing what is deleted; without one,
    // rowId names the single session row to remove.
    auto deleted = delete_conversation(*c.state<Store>(), dir, c.opt_text("conversationId"), c.int64("rowId"));
    return deleted ? CommandAnswer::null() : CommandAnswer::error(deleted.error());
  });
}

}  // namespace

// Ties each command name to its mode, its parameters and its body. The parameter names and kinds
// here must agree with what the body asks of its context: conversation_append declares
// opt_boolean("gap") and its body reads c.opt_boolean("gap"), so a rename has to be made on both
// sides.
std::vector<CommandSpec> store_commands() {
  using namespace param;
  // The conversation and history commands are Async, the preference and recent project ones Sync.
  // Entries stand in alphabetical order by name.
  return {
      {"conversation_append", CommandMode::Async, {state<Store>("store", "Store"), text("conversationId"), json_list("items"), opt_boolean("gap")}, conversation_append_body},
      {"conversation_delete", CommandMode::Async, {state<Store>("store", "Store"), opt_text("conversationId"), int64("rowId")}, conversation_delete_body},
      {"conversation_read", CommandMode::Async, {state<Store>("store", "Store"), text("conversationId")}, conversation_read_body},
      {"history_list", CommandMode::Async, {state<Store>("store", "Store"), opt_text("project")}, history_list_body},
      {"history_record_run", CommandMode::Async, {state<Store>("store", "Store"), record<RunRecord>("record", "RunRecord")}, history_record_run_body},
      {"history_record_session", CommandMode::Async, {state<Store>("store", "Store"), record<SessionRecord>("record", "SessionRecord")}, history_record_session_body},
      {"history_update_run", CommandMode::Async, {state<Store>("store", "Store"), int64("id"), record<RunUpdate>("update", "RunUpdate")}, history_update_run_body},
      {"prefs_get", CommandMode::Sync, {state<Store>("store", "Store"), text("key")}, prefs_get_body},
      {"prefs_set", CommandMode::Sync, {state<Store>("store", "Store"), text("key"), json("value")}, prefs_set_body},
      {"projects_recent", CommandMode::Sync, {state<Store>("store", "Store")}, projects_recent_body},
      {"projects_remove", CommandMode::Sync, {state<Store>("store", "Store"), text("path")}, projects_remove_body},
      {"projects_touch", CommandMode::Sync, {state<Store>("store", "Store"), text("path")}, projects_touch_body},
  };
}

}  // namespace korvane
