// The dashboard's history of a board: its card-moving actions, paged back until the period is
// covered, reduced to moves with the cards and lists they name.
#include "trello/board_moves.h"

#include <map>
#include <set>

#include "trello/api_records.h"
#include "trello/command_bodies.h"
#include "trello/trello_client.h"
#include "util/white_space.h"

namespace korvane {
namespace {

// Action types that put a card on the board without a source list on it. Both classify_move and
// the paging loop read this set, and the filter in `base` asks Trello for these same four next to
// updateCard:idList. A type added here but not there would not be requested.
const std::set<std::string> kEntryTypes = {"createCard", "copyCard", "moveCardToBoard", "convertToCardFromCheckItem"};

// Counts days from 1970-01-01 with years that start in March, so a leap day falls at the end of
// its year and the month formula needs no leap case. For 1970-01-01, y becomes 1969, era 4, yoe
// 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 gives 0.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  // Integer division rounds toward zero, so negative years are shifted by 399 first to round down;
  // this keeps yoe within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Reads exactly `count` ASCII digits, so signs, spaces and short text give none instead of a
// partial number. For "2024-03", from 5 and count 2 gives 3.
std::optional<int> digits(const std::string& text, std::size_t from, std::size_t count) {
  if (from + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// A reference of `data` that is present and not null.
const nlohmann::json* reference(const nlohmann::json& action, const char* key) {
  auto data = action.find("data");
  if (data == action.end() || !data->is_object()) return nullptr;
  auto found = data->find(key);
  if (found == data->end() || found->is_null()) return nullptr;
  // Points into `action` itself, so the result holds only while the action lives and is not
  // changed.
  return &*found;
}

// A member's text; empty when the record is no object or the member is missing or no text.
std::string text_member(const nlohmann::json& record, const char* key) {
  if (!record.is_object()) return "";
  auto found = record.find(key);
  return found != record.end() && found->is_string() ? found->get<std::string>() : "";
}

// A member's value; null when the record is no object or the member is missing.
nlohmann::ordered_json member_or_null(const nlohmann::json& record, const char* key) {
  if (!record.is_object()) return nullptr;
  auto found = record.find(key);
  return found != record.end() ? nlohmann::ordered_json(*found) : nlohmann::ordered_json();
}

// Checks an action against its records; throws BadReply when it does not fit.
void check_action(const nlohmann::json& action) {
  reply::object(action);
  reply::text(action, "id");
  reply::text_or(action, "type");
  reply::text_or(action, "date");
  if (auto data = action.find("data"); data != action.end()) {
    reply::object(*data);
    // These four references are what classify_move and the result loop read. Requiring a text id
    // here is what lets later code convert `["id"]` straight to a string.
    for (const char* key : {"card", "list", "listBefore", "listAfter"}) {
      if (const auto* ref = reference(action, key)) {
        reply::object(*ref);
        reply::text(*ref, "id");
        reply::text_or(*ref, "name");
      }
    }
  }
  if (auto creator = action.find("memberCreator"); creator != action.end() && !creator->is_null()) {
    reply::object(*creator);
    reply::text_or(*creator, "fullName");
    reply::text_or(*creator, "initials");
  }
}

}  // namespace

std::optional<std::int64_t> trello_timestamp(const std::string& text) {
  if (text.empty() || text.back() != 'Z') return std::nullopt;
  const std::string body = text.substr(0, text.size() - 1);
  const auto t = body.find('T');
  // With the T at index 10 the body has at least 11 characters, which is what makes the reads of
  // body[4] and body[7] below stay in range.
  if (t == std::string::npos || t != 10) return std::nullopt;
  if (body[4] != '-' || body[7] != '-') return std::nullopt;
  auto year = digits(body, 0, 4), month = digits(body, 5, 2), day = digits(body, 8, 2);
  if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1) return std::nullopt;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
  // February gains a day in leap years: 2000 has 29 because it divides by 400, 1900 has 28.
  const int month_days = kDays[*month - 1] + (*month == 2 && leap ? 1 : 0);
  if (*day > month_days) return std::nullopt;
  std::string time = body.substr(t + 1);
  if (const auto dot = time.find('.'); dot != std::string::npos) time = time.substr(0, dot);
  if (time.size() != 8 || time[2] != ':' || time[5] != ':') return std::nullopt;
  auto hours = digits(time, 0, 2), minutes = digits(time, 3, 2), seconds = digits(time, 6, 2);
  // Second 60 is let through for leap seconds; 23:59:60 then yields the same number as midnight of
  // the next day.
  if (!hours || !minutes || !seconds || *hours > 23 || *minutes > 59 || *seconds > 60) return std::nullopt;
  return days_from_civil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day)) * 86400 + *hours * 3600 +
         *minutes * 60 + *seconds;
}

// Reads through the tolerant helpers, so it also accepts an action that check_action has not seen.
// Without a card, a valid date or a target list there is no move.
std::optional<nlohmann::ordered_json> classify_move(const nlohmann::json& action) {
  const std::string type = text_member(action, "type");
  const auto* card = reference(action, "card");
  const auto date = trello_timestamp(text_member(action, "date"));
  if (!card || !date) return std::nullopt;
  nlohmann::ordered_json move;
  move["cardId"] = member_or_null(*card, "id");
  move["cardName"] = text_member(*card, "name");
  if (type == "updateCard") {
    const auto* after = reference(action, "listAfter");
    // An updateCard that names no listAfter changed something other than the list.
    if (!after) return std::nullopt;
    const auto* before = reference(action, "listBefore");
    move["fromListId"] = before ? member_or_null(*before, "id") : nlohmann::ordered_json();
    move["toListId"] = member_or_null(*after, "id");
  } else if (kEntryTypes.contains(type)) {
    const auto* list = reference(action, "list");
    if (!list) return std::nullopt;
    move["fromListId"] = nullptr;
    move["toListId"] = member_or_null(*list, "id");
  } else {
    return std::nullopt;
  }
  move["date"] = *date;
  // Stays null unless the creator has a name that is not blank, so a reader sees either a usable
  // name or null.
  nlohmann::ordered_json member;
  if (auto creator = action.find("memberCreator"); creator != action.end() && creator->is_object()) {
    const std::string name = text_member(*creator, "fullName");
    if (!is_blank(name)) member = name;
  }
  move["memberName"] = member;
  return move;
}

// Works in three steps: page back through the actions, fetch the board's cards, then build moves,
// cards and lists from both. An error in any step ends the command, so a partial history is not
// returned as if it were complete.
CommandAnswer trello_board_moves(CommandContext& c) {
  const std::string& board = c.text("boardId");
  const std::int64_t since = c.int64("since");
  if (auto checked = trello_id_check(board); !checked) return CommandAnswer::error(checked.error());
  auto state = c.state<TrelloState>();
  auto auth = trello_auth_header();
  if (!auth) return CommandAnswer::error(auth.error());
  const std::string base = "/boards/" + board +
                           "/actions?filter=updateCard:idList,createCard,copyCard,moveCardToBoard,convertToCardFromCheckItem"
                           "&limit=1000&memberCreator_fields=fullName";
  const CommandAnswer bad = CommandAnswer::error(std::string(kBadResponse));
  std::vector<nlohmann::json> actions;
  // `entered` holds cards whose arrival on the board has been read, whatever its date; `moved`
  // holds cards with a move at or after `since`. The stop test below compares the two across
  // pages.
  std::set<std::string> entered, moved;
  std::string before;
  for (int page = 1;; ++page) {
    auto read = trello_get_json(*state, before.empty() ? base : base + "&before=" + before, *auth);
    if (!read) return CommandAnswer::error(read.error());
    if (!read->is_array()) return bad;
    // Restarts with each page, so the stop test looks at the oldest date of the page just read.
    std::optional<std::int64_t> oldest;
    try {
      for (const auto& action : *read) {
        check_action(action);
        auto date = trello_timestamp(action.value("date", ""));
        if (!date) return bad;
        oldest = oldest ? std::min(*oldest, *date) : *date;
        if (const auto* card = reference(action, "card")) {
          const std::string id = (*card)["id"];
          if (kEntryTypes.contains(action.value("type", ""))) entered.insert(id);
          if (*date >= since && classify_move(action)) moved.insert(id);
        }
        // Actions older than `since` are kept too, so the answer can hold moves from before the
        // period.
        actions.push_back(action);
      }
    } catch (const BadReply&) {
      return bad;
    }
    // A page below the limit is the last one. The 1000 here must equal the limit in `base`; with a
    // smaller limit there, paging would end after the first page.
    if (read->size() < 1000) break;
    bool covered = oldest && *oldest < since;
    // Reaching past `since` is not enough: paging goes on until the entry of each moved card is
    // read as well. With since 1000, a page back to 900 and a card moved at 1200 but created at
    // 500, the loop continues to look for the creation.
    for (const auto& id : moved) covered = covered && entered.contains(id);
    if (covered) break;
    // The last action's id is the cursor for the next request. It goes into the URL, hence the id
    // check that follows.
    before = read->back()["id"];
    if (!trello_id_valid(before)) return bad;
    // Bounds the work at 20 pages of 1000, or 20000 actions. What was read so far is then used
    // even if some entries were not found.
    if (page == 20) break;
  }
  auto cards_reply = trello_get_json(*state, "/boards/" + board + "/cards/all?fields=name,labels", *auth);
  if (!cards_reply) return CommandAnswer::error(cards_reply.error());
  std::map<std::string, nlohmann::ordered_json> cards_by_id;
  try {
    for (const auto& card : reply::array(*cards_reply)) {
      reply::object(card);
      nlohmann::ordered_json made;
      made["cardId"] = reply::text(card, "id");
      made["name"] = reply::text_or(card, "name");
      made["labels"] = nlohmann::ordered_json::array();
      for (const auto& label : reply::array_or_empty(card, "labels")) {
        reply::object(label);
        nlohmann::ordered_json l;
        l["id"] = reply::text(label, "id");
        const auto name = reply::nullable_text(label, "name");
        l["name"] = name.is_string() ? name.get<std::string>() : std::string();
        l["color"] = reply::nullable_text(label, "color");
        made["labels"].push_back(std::move(l));
      }
      // The id is copied out before `made` is moved from.
      const std::string id = made["cardId"];
      cards_by_id[id] = std::move(made);
    }
  } catch (const BadReply&) {
    return bad;
  }
  nlohmann::ordered_json result;
  result["moves"] = nlohmann::ordered_json::array();
  result["cards"] = nlohmann::ordered_json::array();
  result["lists"] = nlohmann::ordered_json::array();
  std::set<std::string> seen_lists, seen_cards;
  for (const auto& action : actions) {
    auto move = classify_move(action);
    if (!move) continue;
    for (const char* key : {"listAfter", "listBefore", "list"}) {
      const auto* ref = reference(action, key);
      if (!ref) continue;
      const std::string id = (*ref)["id"];
      // The first mention of a list fixes its name and its place in the result; later mentions are
      // skipped.
      if (id.empty() || !seen_lists.insert(id).second) continue;
      nlohmann::ordered_json list;
      list["id"] = id;
      list["name"] = ref->value("name", "");
      result["lists"].push_back(std::move(list));
    }
    const std::string card_id = (*move)["cardId"];
    if (seen_cards.insert(card_id).second) {
      if (auto found = cards_by_id.find(card_id); found != cards_by_id.end()) {
        // Moving the record out is fine because seen_cards lets each card id get here once.
        result["cards"].push_back(std::move(found->second));
        cards_by_id.erase(found);
      } else {
        // A card missing from the cards reply is still listed, under the name the action recorded
        // and without labels, so each move has its card in the result.
        nlohmann::ordered_json card;
        card["cardId"] = card_id;
        card["name"] = (*move)["cardName"];
        card["labels"] = nlohmann::ordered_json::array();
        result["cards"].push_back(std::move(card));
      }
    }
    result["moves"].push_back(std::move(*move));
  }
  return CommandAnswer::json(result);
}

}  // namespace korvane
