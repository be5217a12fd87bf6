// The Trello commands: connection, reading boards and cards, card writes, the active card,
// board moves and card plans.
#include "commands/all_commands.h"
#include "trello/command_bodies.h"
#include "store/store.h"
#include "trello/automation_feed.h"
#include "trello/command_records.h"
#include "trello/trello_state.h"

namespace korvane {


// Pairs each command name with the arguments it takes and the body that runs it. The argument
// names are a contract with the bodies, which look values up by the same text: trello_set_api_key
// is listed with `apiKey` and reads c.text("apiKey"), so renaming one side alone breaks the
// lookup.
std::vector<CommandSpec> trello_commands() {
  using namespace param;
  // A record argument has its from_json in command_records.cpp, and its second string matches the
  // type name those functions put in their error texts. The state entries differ by row: getting,
  // setting and clearing the active card take the Store, trello_move_active_card takes the
  // AutomationFeed, and commands that work on the stored credentials alone, such as trello_status
  // and trello_disconnect, take no state. Rows are in order of command name, with `_` sorting
  // before letters, so trello_board_moves stands before trello_boards.
  return {
      {"trello_active_card_clear", CommandMode::Async, {state<Store>("store", "Store"), text("project")}, trello_active_card_clear},
      {"trello_active_card_get", CommandMode::Async, {state<Store>("store", "Store"), text("project")}, trello_active_card_get},
      {"trello_active_card_set", CommandMode::Async, {state<Store>("store", "Store"), text("project"), record<ActiveCard>("card", "ActiveCard")}, trello_active_card_set},
      {"trello_authorize", CommandMode::Async, {state<TrelloState>("state", "TrelloState")}, trello_authorize},
      {"trello_board", CommandMode::Async, {state<TrelloState>("state", "TrelloState"), text("boardId")}, trello_board},
      {"trello_board_labels", CommandMode::Async, {state<TrelloState>("state", "TrelloState"), text("boardId")}, trello_board_labels},
      {"trello_board_moves", CommandMode::Async, {state<TrelloState>("state", "TrelloState"), text("boardId"), int64("since")}, trello_board_moves},
      {"trello_boards", CommandMode::Async, {state<TrelloState>("state", "TrelloState")}, trello_boards},
      {"trello_card_detail", CommandMode::Async, {state<TrelloState>("state", "TrelloState"), text("cardId")}, trello_card_detail},
      {"trello_card_plan", CommandMode::Async, {state<TrelloState>("state", "TrelloState"), text("cardId"), text("boardName"), text("listName")}, trello_card_plan},
      {"trello_connect", CommandMode::Async, {state<TrelloState>("state", "TrelloState"), text("token")}, trello_connect},
      {"trello_create_card", CommandMode::Async, {state<TrelloState>("state", "TrelloState"), record<CreateCardInput>("input", "CreateCardInput")}, trello_create_card},
      {"trello_disconnect", CommandMode::Async, {}, trello_disconnect},
      {"trello_move_active_card", CommandMode::Async, {state<AutomationFeed>("automation", "AutomationFeed"), text("project"), text("listId")}, trello_move_active_card},
      {"trello_move_card", CommandMode::Async, {state<TrelloState>("state", "TrelloState"), text("cardId"), text("listId"), record<CardPos>("pos", "CardPos")}, trello_move_card},
      {"trello_open_url", CommandMode::Async, {state<TrelloState>("state", "TrelloState"), text("url")}, trello_open_url},
      {"trello_reveal_api_key", CommandMode::Async, {}, trello_reveal_api_key},
      {"trello_set_api_key", CommandMode::Async, {text("apiKey")}, trello_set_api_key},
      {"trello_status", CommandMode::Async, {}, trello_status},
      {"trello_update_card", CommandMode::Async, {state<TrelloState>("state", "TrelloState"), record<UpdateCardInput>("input", "UpdateCardInput")}, trello_update_card},
  };
}

}  // namespace korvane
