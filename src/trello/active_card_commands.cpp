// Reading, setting, clearing and moving a project's active Trello card.
#include "store/prefs.h"
#include "trello/active_card.h"
#include "trello/automation.h"
#include "trello/command_bodies.h"
#include "trello/trello_client.h"

namespace korvane {

// A worktree's path is first mapped to its main project, so both show the same card. No card, or
// one no longer valid, answers null; only a failed read is an error.
CommandAnswer trello_active_card_get(CommandContext& c) {
  auto store = c.state<Store>();
  auto card = active_card_load(*store, active_card_project_key(*store, c.text("project")));
  if (!card) return CommandAnswer::error(card.error());
  return *card ? CommandAnswer::json(active_card_json(**card)) : CommandAnswer::null();
}

CommandAnswer trello_active_card_set(CommandContext& c) {
  auto store = c.state<Store>();
  const auto& card = c.record<ActiveCard>("card");
  if (!active_card_valid(card)) return CommandAnswer::error("invalid_id: card ativo com id do Trello inválido");
  const std::string key = active_card_project_key(*store, c.text("project"));
  const nlohmann::ordered_json stored = active_card_json(card);
  // The trip through text turns the ordered object into the plain nlohmann::json given to
  // write_pref. The answer below is built separately, as its keys come in another order than
  // active_card_json gives.
  if (auto written = write_pref(*store, "trello.activeCard:" + key, nlohmann::json::parse(stored.dump())); !written)
    return CommandAnswer::error(written.error());
  nlohmann::ordered_json answer;
  answer["cardId"] = card.card_id;
  answer["name"] = card.name;
  answer["boardId"] = card.board_id;
  answer["url"] = card.url;
  return CommandAnswer::json(answer);
}

// The key is mapped as in the other commands, so clearing from a worktree also removes the main
// project's card.
CommandAnswer trello_active_card_clear(CommandContext& c) {
  auto store = c.state<Store>();
  const std::string key = active_card_project_key(*store, c.text("project"));
  if (auto removed = prefs_delete(*store, "trello.activeCard:" + key); !removed) return CommandAnswer::error(removed.error());
  return CommandAnswer::null();
}

CommandAnswer trello_move_active_card(CommandContext& c) {
  auto feed = c.state<AutomationFeed>();
  auto services = feed->services();
  // The move runs on the automation's store and Trello state. The services may be absent or partly
  // filled, and notify is optional, hence its own test below.
  if (!services || !services->store || !services->trello) return CommandAnswer::error("automação do Trello indisponível");
  const std::string key = active_card_project_key(*services->store, c.text("project"));
  auto card = active_card_load(*services->store, key);
  if (!card) return CommandAnswer::error(card.error());
  if (!*card) return CommandAnswer::error("no_active_card: o projeto não tem card ativo do Trello");
  const std::string& list = c.text("listId");
  auto moved = move_card_to_list(*services->trello, (*card)->card_id, (*card)->board_id, list);
  if (auto* outcome = std::get_if<MoveOutcome>(&moved)) {
    // Nothing is announced when the card was already in the list, though the answer still succeeds
    // with moved false.
    if (outcome->moved && services->notify) services->notify(automation_outcome(key, "moved", list, outcome->list_name, std::nullopt));
    nlohmann::ordered_json answer;
    answer["moved"] = outcome->moved;
    return CommandAnswer::json(answer);
  }
  const auto& error = std::get<MoveError>(moved);
  switch (error.kind) {
    case MoveError::Kind::ListUnavailable: return CommandAnswer::error("http_404: lista de destino indisponível");
    case MoveError::Kind::WritePermissionRequired:
      return CommandAnswer::error(trello_write_error_text({TrelloWriteError::Kind::WritePermissionRequired}));
    // The whole text goes out here, not just the code that move_error_text would cut from it.
    case MoveError::Kind::Failed: return CommandAnswer::error(error.text);
  }
  return CommandAnswer::error(error.text);
}

}  // namespace korvane
