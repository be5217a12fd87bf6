/*
 * Turns the JSON arguments of the Trello commands into their record structs and throws
 * std::invalid_argument at the first thing that does not fit. The struct decoders first check that
 * the value is an object, then pull the fields out one by one through the helpers, so a throw can
 * leave a record partly filled. Keys that no field asks for are ignored.
 */
#include "trello/command_records.h"

#include <stdexcept>

namespace korvane {
namespace {

// The returned reference points into `object`, so it holds only while that JSON value lives.
const nlohmann::json& field(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) throw std::invalid_argument(std::string("missing field `") + key + "`");
  return *it;
}

std::string text_field(const nlohmann::json& object, const char* key) {
  const auto& value = field(object, key);
  if (!value.is_string()) throw std::invalid_argument("invalid type: " + value.dump() + ", expected a string");
  return value.get<std::string>();
}

std::vector<std::string> texts_of(const nlohmann::json& value) {
  if (!value.is_array()) throw std::invalid_argument("invalid type: " + value.dump() + ", expected a sequence");
  std::vector<std::string> texts;
  for (const auto& item : value) {
    if (!item.is_string()) throw std::invalid_argument("invalid type: " + item.dump() + ", expected a string");
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

// Runs before the field lookups so that a wrong type is reported as such and not as a missing
// field.
void expect_object(const nlohmann::json& value, const char* name) {
  if (!value.is_object()) throw std::invalid_argument("invalid type: " + value.dump() + ", expected struct " + name);
}

}  // namespace

void from_json(const nlohmann::json& value, CreateCardInput& input) {
  expect_object(value, "CreateCardInput");
  input.board_id = text_field(value, "boardId");
  input.list_id = text_field(value, "listId");
  input.name = text_field(value, "name");
  input.desc = text_field(value, "desc");
  input.label_ids = texts_of(field(value, "labelIds"));
  input.checklist = texts_of(field(value, "checklist"));
  // May be absent or null, unlike the other fields; member_ids then keeps what it held, which is
  // nothing in a fresh record.
  if (auto members = value.find("memberIds"); members != value.end() && !members->is_null()) input.member_ids = texts_of(*members);
}

void from_json(const nlohmann::json& value, UpdateCardInput& input) {
  expect_object(value, "UpdateCardInput");
  input.card_id = text_field(value, "cardId");
  input.name = text_field(value, "name");
  input.desc = text_field(value, "desc");
  input.label_ids = texts_of(field(value, "labelIds"));
  input.member_ids = texts_of(field(value, "memberIds"));
}

void from_json(const nlohmann::json& value, CardPos& pos) {
  // An integer such as 3 is stored as the double 3.0. A string must match exactly, so `Top` or a
  // quoted number is refused.
  if (value.is_number()) pos.value = value.get<double>();
  else if (value.is_string() && (value == "top" || value == "bottom")) pos.value = value.get<std::string>();
  else throw std::invalid_argument("data did not match any variant of untagged enum CardPos");
}

void from_json(const nlohmann::json& value, ActiveCard& card) {
  expect_object(value, "ActiveCard");
  card.card_id = text_field(value, "cardId");
  card.name = text_field(value, "name");
  card.board_id = text_field(value, "boardId");
  card.url = text_field(value, "url");
}

}  // namespace korvane
