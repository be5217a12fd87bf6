#pragma once
// A project's active Trello card, kept in the preference "trello.activeCard:" + project key,
// and the one routine that moves a card to a list of a board.

#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "store/store.h"
#include "trello/command_records.h"
#include "trello/trello_state.h"
#include "util/result.h"

namespace korvane {

// The key a path's active card lives under: a worktree's path maps to its main project.
std::string active_card_project_key(Store& store, const std::string& path);

bool active_card_valid(const ActiveCard& card);
nlohmann::ordered_json active_card_json(const ActiveCard& card);

// The stored card; none when there is none or it is no longer a valid card; the read's error.
Result<std::optional<ActiveCard>> active_card_load(Store& store, const std::string& key);

struct MoveOutcome {
  std::string list_name;
  bool moved = false;
};

struct MoveError {
  enum class Kind { WritePermissionRequired, ListUnavailable, Failed };
  Kind kind;
  std::string text;                      // Failed
  std::optional<std::string> list_name;  // when already read
};

// Moves the card to the list after checking the list is open and on the board, and where the
// card is; nothing is written when the card is already there.
std::variant<MoveOutcome, MoveError> move_card_to_list(TrelloState& state, const std::string& card_id,
                                                       const std::string& board_id, const std::string& list_id);

// The code of a move failure: "write_permission_required", "list_unavailable", or the code
// before the first colon of the failure's text.
std::string move_error_text(const MoveError& error);

}  // namespace korvane
