// Changing cards on Trello: create (with one optional checklist), update and move. While the
// token is known to lack write permission, every write fails at once without a request.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "trello/command_bodies.h"
#include "trello/command_records.h"
#include "trello/trello_client.h"
#include "util/white_space.h"

namespace korvane {
namespace {

// Shared by create and update, which both trim the title before testing it, so a title of spaces
// alone gets this error.
const std::string kBlankTitle = "invalid_card: o título do card está em branco";

// The text given when the flag in the state already rules out writing; the same error kind is what
// sets that flag in write().
std::string write_permission_text() { return trello_write_error_text({TrelloWriteError::Kind::WritePermissionRequired}); }

// An empty list passes, which is how a card without labels or members gets through.
bool ids_valid(const std::vector<std::string>& ids) {
  for (const auto& id : ids)
    if (!trello_id_valid(id)) return false;
  return true;
}

// {"a", "b"} becomes "a,b" and an empty list becomes "". Callers run ids_valid first.
std::string joined(const std::vector<std::string>& ids) {
  std::string out;
  for (const auto& id : ids) out += (out.empty() ? "" : ",") + id;
  return out;
}

// One form write under the API root; the reply or the error (which sets the flag on a 401).
Outcome<TrelloWriteError> write(TrelloState& state, const std::string& method, const std::string& path,
                                const std::string& auth, std::optional<FormPairs> form) {
  // A path that yields no URL is reported as an Http error with status 0, as no request was made.
  auto url = trello_api_url(state, path);
  if (!url) return TrelloWriteError{TrelloWriteError::Kind::Http, 0, ""};
  auto outcome = trello_write(state, method, *url, auth, std::move(form));
  if (auto* error = std::get_if<TrelloWriteError>(&outcome);
      error && error->kind == TrelloWriteError::Kind::WritePermissionRequired)
    state.write_permission_missing.exchange(true);
  return outcome;
}

// The created object's id, when the reply is an object whose id follows the id rule.
std::optional<std::string> created_id(const TransportResponse& response, nlohmann::json* parsed) {
  auto json = trello_reply_json(response);
  if (!json || !json->is_object()) return std::nullopt;
  auto id = json->find("id");
  if (id == json->end() || !id->is_string() || !trello_id_valid(id->get<std::string>())) return std::nullopt;
  // Filled only once the id has passed, so on an empty result the caller's JSON keeps its earlier
  // value.
  if (parsed) *parsed = *json;
  return id->get<std::string>();
}

// The checklist "Checklist" with its items, one request each; the failure code, if any.
std::optional<std::string> checklist_create(TrelloState& state, const std::string& auth, const std::string& card,
                                            const std::vector<std::string>& items) {
  // The checklist must exist first, because its id is part of the path for each item. Items are
  // sent one by one in the order given, and the first failure ends the run, leaving the checklist
  // and the items already added on the card.
  auto made = write(state, "POST", "/cards/" + card + "/checklists", auth, FormPairs{{"name", "Checklist"}});
  if (auto* error = std::get_if<TrelloWriteError>(&made)) return trello_write_error_code(*error);
  const auto& response = std::get<TransportResponse>(made);
  auto checklist = created_id(response, nullptr);
  // Here the write succeeded but its reply had no usable id, so the code comes from the status:
  // "http_200" for a 200.
  if (!checklist) return "http_" + std::to_string(response.status);
  for (const auto& item : items) {
    auto added = write(state, "POST", "/checklists/" + *checklist + "/checkItems", auth, FormPairs{{"name", item}});
    if (auto* error = std::get_if<TrelloWriteError>(&added)) return trello_write_error_code(*error);
  }
  return std::nullopt;
}

// The shortest decimal text that reads back as `value`, without exponent.
std::string position_text(double value) {
  // The result goes into a query string, where an exponent's "+" could be read as a space, so
  // to_chars output with an exponent is rewritten as plain digits.
  char shortest[64];
  auto end = std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::general).ptr;
  std::string text(shortest, end);
  const auto e = text.find('e');
  if (e == std::string::npos) return text;
  // Rewrite d.ddde±x as a plain decimal.
  const int exponent = std::stoi(text.substr(e + 1));
  std::string digits = text.substr(0, e);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  // "1.5e-07" has digits "15" and exponent -7, so six zeros follow the point: 0.00000015.
  if (exponent < 0) return "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  // Number of digits before the decimal point. "1.5e+20" gives 21, so "15" is padded with 19
  // zeros; "1.2345e+02" gives 3, so "12345" is split into 123.45.
  const std::size_t point = static_cast<std::size_t>(exponent) + 1;
  if (digits.size() <= point) return digits + std::string(point - digits.size(), '0');
  return digits.substr(0, point) + "." + digits.substr(point);
}

}  // namespace

// Validates the input, creates the card, then adds the checklist in separate requests. The checks
// that need no network come first, so bad input is reported as such even while write permission is
// known to be missing.
CommandAnswer trello_create_card(CommandContext& c) {
  auto state = c.state<TrelloState>();
  const auto& input = c.record<CreateCardInput>("input");
  if (!trello_id_valid(input.board_id) || !trello_id_valid(input.list_id) || !ids_valid(input.label_ids) || !ids_valid(input.member_ids))
    return CommandAnswer::error(std::string(kInvalidId));
  const std::string title(trim_white_space(input.name));
  if (title.empty()) return CommandAnswer::error(kBlankTitle);
  if (state->write_permission_missing.load()) return CommandAnswer::error(write_permission_text());
  auto auth = trello_auth_header();
  if (!auth) return CommandAnswer::error(auth.error());
  FormPairs pairs{{"idList", input.list_id}, {"name", title}, {"desc", input.desc}};
  // Left out when empty, as a new card has no labels or members to clear; update sends both fields
  // in any case.
  if (!input.label_ids.empty()) pairs.emplace_back("idLabels", joined(input.label_ids));
  if (!input.member_ids.empty()) pairs.emplace_back("idMembers", joined(input.member_ids));
  auto created = write(*state, "POST", "/cards", *auth, std::move(pairs));
  if (auto* error = std::get_if<TrelloWriteError>(&created)) return CommandAnswer::error(trello_write_error_text(*error));
  const auto& response = std::get<TransportResponse>(created);
  // Caught before parsing, so a body that broke off is reported as Offline with kBodyIncomplete
  // and not as a bad response.
  if (response.body_problem == BodyProblem::Incomplete)
    return CommandAnswer::error(trello_write_error_text({TrelloWriteError::Kind::Offline, 0, std::string(kBodyIncomplete)}));
  nlohmann::json reply;
  auto card_id = created_id(response, &reply);
  auto text_of = [&reply](const char* key) -> std::optional<std::string> {
    auto found = reply.find(key);
    if (found == reply.end() || found->is_null()) return std::nullopt;
    // A member that is missing or null falls back to the value sent, or to an empty url; one of
    // another type throws and is turned into kBadResponse below.
    if (!found->is_string()) throw std::invalid_argument(key);
    return found->get<std::string>();
  };
  nlohmann::ordered_json card;
  try {
    if (!card_id) throw std::invalid_argument("id");
    const std::string name = text_of("name").value_or("");
    card["cardId"] = *card_id;
    card["name"] = name.empty() ? title : name;
    card["boardId"] = text_of("idBoard").value_or(input.board_id);
    card["url"] = text_of("url").value_or("");
    card["listId"] = text_of("idList").value_or(input.list_id);
  } catch (const std::invalid_argument&) {
    return CommandAnswer::error(std::string(kBadResponse));
  }
  std::vector<std::string> items;
  // Blank entries are dropped, the others are sent as typed. If all are blank, the result says
  // "none" and no checklist is created.
  for (const auto& item : input.checklist)
    if (!is_blank(item)) items.push_back(item);
  nlohmann::ordered_json result;
  result["card"] = card;
  if (items.empty()) {
    result["checklist"] = "none";
  } else if (auto failure = checklist_create(*state, *auth, *card_id, items)) {
    result["checklist"] = "failed";
    result["checklistError"] = *failure;
  } else {
    result["checklist"] = "created";
  }
  return CommandAnswer::json(result);
}

// Writes the title, description, labels and members together, so the caller must pass the full
// wanted state and not just the changes.
CommandAnswer trello_update_card(CommandContext& c) {
  auto state = c.state<TrelloState>();
  const auto& input = c.record<UpdateCardInput>("input");
  if (!trello_id_valid(input.card_id) || !ids_valid(input.label_ids) || !ids_valid(input.member_ids))
    return CommandAnswer::error(std::string(kInvalidId));
  const std::string title(trim_white_space(input.name));
  if (title.empty()) return CommandAnswer::error(kBlankTitle);
  if (state->write_permission_missing.load()) return CommandAnswer::error(write_permission_text());
  auto auth = trello_auth_header();
  if (!auth) return CommandAnswer::error(auth.error());
  // Empty lists are sent as empty values, so that removing the last label or member also reaches
  // Trello.
  FormPairs pairs{{"name", title}, {"desc", input.desc}, {"idLabels", joined(input.label_ids)}, {"idMembers", joined(input.member_ids)}};
  auto updated = write(*state, "PUT", "/cards/" + input.card_id, *auth, std::move(pairs));
  if (auto* error = std::get_if<TrelloWriteError>(&updated)) return CommandAnswer::error(trello_write_error_text(*error));
  return CommandAnswer::null();
}

CommandAnswer trello_move_card(CommandContext& c) {
  auto state = c.state<TrelloState>();
  if (state->write_permission_missing.load()) return CommandAnswer::error(write_permission_text());
  const std::string& card = c.text("cardId");
  const std::string& list = c.text("listId");
  if (!trello_id_valid(card) || !trello_id_valid(list)) return CommandAnswer::error(std::string(kInvalidId));
  const auto& pos = c.record<CardPos>("pos");
  std::string position;
  if (const auto* keyword = std::get_if<std::string>(&pos.value)) {
    position = *keyword;
  } else {
    const double number = std::get<double>(pos.value);
    // isfinite turns away NaN and infinity, for which position_text has no decimal form; the
    // second test turns away zero and negative numbers.
    if (!std::isfinite(number) || !(number > 0)) return CommandAnswer::error("invalid_pos: posição do card inválida");
    position = position_text(number);
  }
  auto auth = trello_auth_header();
  if (!auth) return CommandAnswer::error(auth.error());
  // The target list and position travel in the query, so no form is passed.
  auto moved = write(*state, "PUT", "/cards/" + card + "?idList=" + list + "&pos=" + position, *auth, std::nullopt);
  if (auto* error = std::get_if<TrelloWriteError>(&moved)) return CommandAnswer::error(trello_write_error_text(*error));
  return CommandAnswer::null();
}

}  // namespace korvane
