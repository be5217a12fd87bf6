// Commands not built yet: declared with their parameters, answered "não implementado".
#include "commands/all_commands.h"

namespace korvane {

class AutomationFeed;
class Store;
class TrelloState;

std::vector<CommandSpec> trello_commands() {
  using namespace param;
  return {
      {"trello_active_card_clear", CommandMode::Async, {state<Store>("store", "Store"), text("project")}, nullptr},
      {"trello_active_card_get", CommandMode::Async, {state<Store>("store", "Store"), text("project")}, nullptr},
      {"trello_active_card_set", CommandMode::Async, {state<Store>("store", "Store"), text("project"), pending_record("card", "ActiveCard")}, nullptr},
      {"trello_authorize", CommandMode::Async, {state<TrelloState>("state", "TrelloState")}, nullptr},
      {"trello_board", CommandMode::Async, {state<TrelloState>("state", "TrelloState"), text("boardId")}, nullptr},
      {"trello_board_labels", CommandMode::Async, {state<TrelloState>("state", "TrelloState"), text("boardId")}, nullptr},
      {"trello_board_moves", CommandMode::Async, {state<TrelloState>("state", "TrelloState"), text("boardId"), int64("since")}, nullptr},
      {"trello_boards", CommandMode::Async, {state<TrelloState>("state", "TrelloState")}, nullptr},
      {"trello_card_detail", CommandMode::Async, {state<TrelloState>("state", "TrelloState"), text("cardId")}, nullptr},
      {"trello_card_plan", CommandMode::Async, {state<TrelloState>("state", "TrelloState"), text("cardId"), text("boardName"), text("listName")}, nullptr},
      {"trello_connect", CommandMode::Async, {state<TrelloState>("state", "TrelloState"), text("token")}, nullptr},
      {"trello_create_card", CommandMode::Async, {state<TrelloState>("state", "TrelloState"), pending_record("input", "CreateCardInput")}, nullptr},
      {"trello_disconnect", CommandMode::Async, {}, nullptr},
      {"trello_move_active_card", CommandMode::Async, {state<AutomationFeed>("automation", "AutomationFeed"), text("project"), text("listId")}, nullptr},
      {"trello_move_card", CommandMode::Async, {state<TrelloState>("state", "TrelloState"), text("cardId"), text("listId"), pending_record("pos", "CardPos")}, nullptr},
      {"trello_open_url", CommandMode::Async, {state<TrelloState>("state", "TrelloState"), text("url")}, nullptr},
      {"trello_reveal_api_key", CommandMode::Async, {}, nullptr},
      {"trello_set_api_key", CommandMode::Async, {text("apiKey")}, nullptr},
      {"trello_status", CommandMode::Async, {}, nullptr},
      {"trello_update_card", CommandMode::Async, {state<TrelloState>("state", "TrelloState"), pending_record("input", "UpdateCardInput")}, nullptr},
  };
}

}  // namespace korvane
