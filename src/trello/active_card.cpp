/*
 * Reads a project's active card from the preferences and moves a card between lists through the
 * Trello API. A move goes from local checks to two reads, of the list and then of the card, and
 * ends in a PUT only if the card is elsewhere. Failures once the list has been accepted carry its
 * name. The write_permission_missing flag in TrelloState is shared between moves: a write refused
 * for lack of permission sets it, and while it is set a move ends before any request.
 */
#include "trello/active_card.h"

#include "store/prefs.h"
#include "trello/trello_client.h"
#include "util/white_space.h"
#include "worktree/worktree_records.h"

namespace korvane {
namespace {

// `http_404: not found` gives `http_404`; text without a colon is returned whole, trimmed.
std::string code_of(const std::string& text) {
  const auto colon = text.find(':');
  return std::string(trim_white_space(colon == std::string::npos ? text : text.substr(0, colon)));
}

// One read reply as an object holding the given string fields (and an optional boolean).
Result<nlohmann::json> read_record(TrelloState& state, const std::string& path, const std::string& auth,
                                   std::initializer_list<const char*> texts) {
  auto json = trello_get_json(state, path, auth);
  if (!json) return json.failure();
  if (!json->is_object()) return Failure{std::string(kBadResponse)};
  for (const char* key : texts) {
    auto found = json->find(key);
    if (found == json->end() || !found->is_string()) return Failure{std::string(kBadResponse)};
  }
  // `closed` may be missing but not of another type: move_card_to_list reads it with value(),
  // which throws on a non-boolean.
  if (auto closed = json->find("closed"); closed != json->end() && !closed->is_boolean()) return Failure{std::string(kBadResponse)};
  return json;
}

}  // namespace

std::string active_card_project_key(Store& store, const std::string& path) {
  return worktree_project_of(store, path).value_or(path);
}

bool active_card_valid(const ActiveCard& card) {
  return trello_id_valid(card.card_id) && trello_id_valid(card.board_id) && !is_blank(card.name);
}

nlohmann::ordered_json active_card_json(const ActiveCard& card) {
  nlohmann::ordered_json out;
  out["boardId"] = card.board_id;
  out["cardId"] = card.card_id;
  out["name"] = card.name;
  out["url"] = card.url;
  return out;
}

Result<std::optional<ActiveCard>> active_card_load(Store& store, const std::string& key) {
  auto stored = read_pref(store, "trello.activeCard:" + key);
  if (!stored) return stored.failure();
  if (stored->is_null()) return std::optional<ActiveCard>();
  // A stored card that no longer parses, or has a bad id or a blank name, counts as none, so only
  // a failed read is an error.
  try {
    auto card = stored->get<ActiveCard>();
    if (!active_card_valid(card)) return std::optional<ActiveCard>();
    return std::optional<ActiveCard>(std::move(card));
  } catch (const std::exception&) {
    return std::optional<ActiveCard>();
  }
}

std::variant<MoveOutcome, MoveError> move_card_to_list(TrelloState& state, const std::string& card_id,
                                                       const std::string& board_id, const std::string& list_id) {
  using Kind = MoveError::Kind;
  if (state.write_permission_missing.load()) return MoveError{Kind::WritePermissionRequired};
  // The ids go straight into the request paths below, so they are checked before the authorisation
  // is even fetched.
  if (!trello_id_valid(card_id) || !trello_id_valid(board_id) || !trello_id_valid(list_id))
    return MoveError{Kind::Failed, std::string(kInvalidId)};
  auto auth = trello_auth_header();
  if (!auth) return MoveError{Kind::Failed, auth.error()};
  auto list = read_record(state, "/lists/" + list_id + "?fields=name,closed,idBoard", *auth, {"name", "idBoard"});
  if (!list) {
    // A missing list is reported just like a closed one or one on another board; other read
    // failures keep their text.
    if (list.error().starts_with("http_404:")) return MoveError{Kind::ListUnavailable};
    return MoveError{Kind::Failed, list.error()};
  }
  const std::string list_name = (*list)["name"];
  if (list->value("closed", false) || (*list)["idBoard"] != board_id) return MoveError{Kind::ListUnavailable};
  auto card = read_record(state, "/cards/" + card_id + "?fields=idList,idBoard", *auth, {"idList"});
  if (!card) return MoveError{Kind::Failed, card.error(), list_name};
  // Already there, so no PUT is sent and the outcome has moved as false.
  if ((*card)["idList"] == list_id) return MoveOutcome{list_name, false};
  auto url = trello_api_url(state, "/cards/" + card_id + "?idList=" + list_id);
  if (!url) return MoveError{Kind::Failed, url.error(), list_name};
  auto moved = trello_write(state, "PUT", *url, *auth, std::nullopt);
  if (auto* error = std::get_if<TrelloWriteError>(&moved)) {
    if (error->kind == TrelloWriteError::Kind::WritePermissionRequired) {
      state.write_permission_missing.exchange(true);
      return MoveError{Kind::WritePermissionRequired, "", list_name};
    }
    return MoveError{Kind::Failed, trello_write_error_text(*error), list_name};
  }
  return MoveOutcome{list_name, true};
}

std::string move_error_text(const MoveError& error) {
  switch (error.kind) {
    case MoveError::Kind::WritePermissionRequired: return "write_permission_required";
    case MoveError::Kind::ListUnavailable: return "list_unavailable";
    case MoveError::Kind::Failed: return code_of(error.text);
  }
  // Reached only with a kind outside the enumerators; each listed kind returns above.
  return "";
}

}  // namespace korvane
