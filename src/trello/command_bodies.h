#pragma once
// The bodies of the Trello commands, registered in the command table by trello_commands().

#include "commands/command.h"

namespace korvane {

// Connection and credentials.
CommandAnswer trello_status(CommandContext& c);
CommandAnswer trello_authorize(CommandContext& c);
CommandAnswer trello_connect(CommandContext& c);
CommandAnswer trello_disconnect(CommandContext& c);
CommandAnswer trello_set_api_key(CommandContext& c);
CommandAnswer trello_reveal_api_key(CommandContext& c);
CommandAnswer trello_open_url(CommandContext& c);

// Boards, board view, card detail and labels.
CommandAnswer trello_boards(CommandContext& c);
CommandAnswer trello_board(CommandContext& c);
CommandAnswer trello_card_detail(CommandContext& c);
CommandAnswer trello_board_labels(CommandContext& c);

// Card writes.
CommandAnswer trello_create_card(CommandContext& c);
CommandAnswer trello_update_card(CommandContext& c);
CommandAnswer trello_move_card(CommandContext& c);

// The active card.
CommandAnswer trello_active_card_get(CommandContext& c);
CommandAnswer trello_active_card_set(CommandContext& c);
CommandAnswer trello_active_card_clear(CommandContext& c);
CommandAnswer trello_move_active_card(CommandContext& c);

// The history of a board's card moves.
CommandAnswer trello_board_moves(CommandContext& c);

// A card's plan folder and description.
CommandAnswer trello_card_plan(CommandContext& c);

}  // namespace korvane
