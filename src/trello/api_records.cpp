/*
 * Checks replies from Trello and reshapes them into ordered JSON records. The helpers in `reply`
 * throw BadReply on a wrong type and differ in what a missing or null field gives.
 * trello_card_fetch turns that exception into a Failure, while card_label, trello_initials and
 * board_assemble let it reach their caller. board_assemble joins the separate lists, cards and
 * members replies into one view, using trello_initials and card_label for the nested records.
 */
#include "trello/api_records.h"

#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "trello/trello_client.h"
#include "util/white_space.h"

namespace korvane {
namespace reply {

const nlohmann::json& object(const nlohmann::json& value) {
  if (!value.is_object()) throw BadReply{};
  return value;
}

const nlohmann::json& array(const nlohmann::json& value) {
  if (!value.is_array()) throw BadReply{};
  return value;
}

std::string text(const nlohmann::json& record, const char* key) {
  auto found = record.find(key);
  if (found == record.end() || !found->is_string()) throw BadReply{};
  return found->get<std::string>();
}

// Only a missing key gives the fallback; an explicit null throws, unlike in nullable_text.
std::string text_or(const nlohmann::json& record, const char* key, const std::string& fallback) {
  auto found = record.find(key);
  if (found == record.end()) return fallback;
  if (!found->is_string()) throw BadReply{};
  return found->get<std::string>();
}

nlohmann::json nullable_text(const nlohmann::json& record, const char* key) {
  auto found = record.find(key);
  if (found == record.end() || found->is_null()) return nullptr;
  if (!found->is_string()) throw BadReply{};
  return *found;
}

double number(const nlohmann::json& record, const char* key) {
  auto found = record.find(key);
  if (found == record.end() || !found->is_number()) throw BadReply{};
  return found->get<double>();
}

bool boolean_or_false(const nlohmann::json& record, const char* key) {
  auto found = record.find(key);
  if (found == record.end()) return false;
  if (!found->is_boolean()) throw BadReply{};
  return found->get<bool>();
}

// Returns a copy, since a missing key has no stored array to refer to. That also lets callers loop
// directly over the result.
nlohmann::json array_or_empty(const nlohmann::json& record, const char* key) {
  auto found = record.find(key);
  if (found == record.end()) return nlohmann::json::array();
  return array(*found);
}

std::uint64_t whole_or_zero(const nlohmann::json& record, const char* key, std::uint64_t max) {
  auto found = record.find(key);
  if (found == record.end()) return 0;
  // The parser stores non-negative whole numbers as unsigned, so -1, 2.5 and even 3.0 throw here.
  // The limit itself is accepted: with a max of 10, 10 passes and 11 throws.
  if (!found->is_number_unsigned()) throw BadReply{};
  const auto value = found->get<std::uint64_t>();
  if (value > max) throw BadReply{};
  return value;
}

}  // namespace reply

namespace {

std::string glib_text(gchar* owned) {
  // GLib allocates the result, so g_free must release it, even if copying it into the std::string
  // throws.
  std::unique_ptr<gchar, decltype(&g_free)> holder(owned, &g_free);
  return owned ? std::string(owned) : std::string();
}

std::string lower(const std::string& text) { return glib_text(g_utf8_strdown(text.c_str(), static_cast<gssize>(text.size()))); }

// The first character of a word, upper-cased with the full mapping (ß gives SS).
std::string first_upper(std::string_view word) {
  // Invalid UTF-8 cannot be stepped through by character, so the first byte is taken as it is. The
  // word must not be empty, because g_utf8_next_char reads its first byte.
  if (!g_utf8_validate(word.data(), static_cast<gssize>(word.size()), nullptr)) return std::string(word.substr(0, 1));
  const char* next = g_utf8_next_char(word.data());
  return glib_text(g_utf8_strup(word.data(), next - word.data()));
}

// Splits on white space, one UTF-8 character at a time, so that a multi-byte character is tested
// whole. The views point into the caller's text and must not outlive it.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> found;
  while (!text.empty()) {
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) break;
    text = trimmed;
    std::size_t end = 0;
    while (end < text.size() && !is_blank(text.substr(end, std::max<std::size_t>(1, g_utf8_skip[static_cast<unsigned char>(text[end])]))))
      end += std::max<std::size_t>(1, g_utf8_skip[static_cast<unsigned char>(text[end])]);
    // A character cut off at the end of the text can push `end` past it: the first byte of a
    // two-byte character still skips two.
    end = std::min(end, text.size());
    found.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return found;
}

bool before(double a, double b) {
  // The total order of 64-bit floats.
  auto key = [](double d) {
    std::int64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    // Negative floats have the bits below the sign flipped so that integer order matches: a larger
    // magnitude must sort lower, as -2 before -1. -0.0 comes before 0.0, and NaNs get a fixed
    // place too, which std::stable_sort needs for a consistent order.
    return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
  };
  return key(a) < key(b);
}

}  // namespace

// Only the object itself and its id and name are checked; other fields reach the caller unchecked.
Result<nlohmann::json> trello_card_fetch(TrelloState& state, const std::string& authorization, const std::string& path) {
  auto card = trello_get_json(state, path, authorization);
  if (!card) return card.failure();
  try {
    reply::object(*card);
    reply::text(*card, "id");
    reply::text(*card, "name");
  } catch (const BadReply&) {
    return Failure{std::string(kBadResponse)};
  }
  return card;
}

nlohmann::ordered_json card_label(const nlohmann::json& label) {
  reply::object(label);
  nlohmann::ordered_json out;
  out["name"] = reply::text_or(label, "name");
  out["color"] = reply::nullable_text(label, "color");
  return out;
}

nlohmann::ordered_json trello_initials(const nlohmann::json& member) {
  reply::object(member);
  const std::string id = reply::text(member, "id");
  const std::string full_name = reply::text_or(member, "fullName");
  const nlohmann::json given = reply::nullable_text(member, "initials");
  // Read only for its check: a username of the wrong type makes the member invalid, though it is
  // not part of the result.
  reply::nullable_text(member, "username");
  std::string initials;
  if (given.is_string() && !is_blank(given.get<std::string>())) {
    initials = std::string(trim_white_space(given.get<std::string>()));
  } else {
    // `one two three` gives `OT`, `one` gives `O`, and a blank name gives `?`.
    const auto parts = words(full_name);
    if (parts.empty()) initials = "?";
    else if (parts.size() == 1) initials = first_upper(parts[0]);
    else initials = first_upper(parts.front()) + first_upper(parts.back());
  }
  nlohmann::ordered_json out;
  out["id"] = id;
  out["fullName"] = full_name;
  out["initials"] = initials;
  return out;
}

nlohmann::ordered_json board_assemble(const nlohmann::json& lists, const nlohmann::json& cards, const nlohmann::json& members) {
  struct Positioned {
    double pos;
    nlohmann::ordered_json value;
  };
  std::vector<Positioned> open_lists;
  std::set<std::string> list_ids;
  for (const auto& list : reply::array(lists)) {
    reply::object(list);
    nlohmann::ordered_json out;
    out["id"] = reply::text(list, "id");
    out["name"] = reply::text(list, "name");
    const double pos = reply::number(list, "pos");
    out["pos"] = pos;
    // Skipped only after its fields were read, so a malformed closed list still fails the whole
    // board.
    if (reply::boolean_or_false(list, "closed")) continue;
    list_ids.insert(out["id"].get<std::string>());
    open_lists.push_back({pos, std::move(out)});
  }
  std::map<std::string, nlohmann::ordered_json> member_by_id;
  std::vector<std::pair<std::string, nlohmann::ordered_json>> board_members;
  for (const auto& member : reply::array(members)) {
    auto made = trello_initials(member);
    // With a repeated id the later record serves the cards, while the member list keeps both.
    member_by_id[made["id"].get<std::string>()] = made;
    board_members.emplace_back(lower(made["fullName"].get<std::string>()), made);
  }
  std::vector<Positioned> kept_cards;
  for (const auto& card : reply::array(cards)) {
    reply::object(card);
    nlohmann::ordered_json out;
    out["id"] = reply::text(card, "id");
    out["idList"] = reply::text(card, "idList");
    out["name"] = reply::text(card, "name");
    const double pos = reply::number(card, "pos");
    out["pos"] = pos;
    out["url"] = reply::text_or(card, "url");
    out["due"] = reply::nullable_text(card, "due");
    out["labels"] = nlohmann::ordered_json::array();
    for (const auto& label : reply::array_or_empty(card, "labels")) out["labels"].push_back(card_label(label));
    out["members"] = nlohmann::ordered_json::array();
    for (const auto& member_id : reply::array_or_empty(card, "idMembers")) {
      if (!member_id.is_string()) throw BadReply{};
      // An id that is not among the board's members is left out of the card.
      if (auto found = member_by_id.find(member_id.get<std::string>()); found != member_by_id.end()) out["members"].push_back(found->second);
    }
    std::uint64_t attachments = 0;
    if (auto badges = card.find("badges"); badges != card.end()) attachments = reply::whole_or_zero(reply::object(*badges), "attachments", 4294967295ull);
    out["attachmentCount"] = attachments;
    const bool closed = reply::boolean_or_false(card, "closed");
    // Lists are handled first for this test: cards in closed or unknown lists are dropped, once
    // their own fields have been checked.
    if (closed || !list_ids.contains(out["idList"].get<std::string>())) continue;
    kept_cards.push_back({pos, std::move(out)});
  }
  // The sorts are stable, so equal positions or names keep the order of the reply. Members compare
  // by the bytes of their lower-cased full name.
  auto by_pos = [](const Positioned& a, const Positioned& b) { return before(a.pos, b.pos); };
  std::stable_sort(open_lists.begin(), open_lists.end(), by_pos);
  std::stable_sort(kept_cards.begin(), kept_cards.end(), by_pos);
  std::stable_sort(board_members.begin(), board_members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  nlohmann::ordered_json view;
  view["lists"] = nlohmann::ordered_json::array();
  for (auto& list : open_lists) view["lists"].push_back(std::move(list.value));
  view["cards"] = nlohmann::ordered_json::array();
  for (auto& card : kept_cards) view["cards"].push_back(std::move(card.value));
  view["members"] = nlohmann::ordered_json::array();
  for (auto& [key, member] : board_members) view["members"].push_back(std::move(member));
  return view;
}

}  // namespace korvane
