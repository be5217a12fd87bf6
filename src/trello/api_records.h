#pragma once
// Reading Trello's reply records: required and optional fields with their types checked, the
// board view's assembly and member initials. A reply that does not fit throws BadReply.

#include <string>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace korvane {

struct BadReply {};

namespace reply {
const nlohmann::json& object(const nlohmann::json& value);
const nlohmann::json& array(const nlohmann::json& value);
// A required text.
std::string text(const nlohmann::json& record, const char* key);
// A text, `fallback` when missing (null is refused).
std::string text_or(const nlohmann::json& record, const char* key, const std::string& fallback = "");
// A text or null; null when missing.
nlohmann::json nullable_text(const nlohmann::json& record, const char* key);
// A required number, as a 64-bit float.
double number(const nlohmann::json& record, const char* key);
bool boolean_or_false(const nlohmann::json& record, const char* key);
// An array, empty when missing.
nlohmann::json array_or_empty(const nlohmann::json& record, const char* key);
// A whole number from 0 to `max` without fraction or exponent; 0 when missing.
std::uint64_t whole_or_zero(const nlohmann::json& record, const char* key, std::uint64_t max);
}  // namespace reply

class TrelloState;

// GETs a card (`path` under the API root) and checks it is one `ApiCardDetail`; the reply as
// read, or the error text.
Result<nlohmann::json> trello_card_fetch(TrelloState& state, const std::string& authorization, const std::string& path);

// `CardLabel` from an `ApiLabel`.
nlohmann::ordered_json card_label(const nlohmann::json& label);

// `BoardMember` from an `ApiMember`: its initials, or ones made from its full name.
nlohmann::ordered_json trello_initials(const nlohmann::json& member);

// The `BoardView` from the lists, cards and members replies.
nlohmann::ordered_json board_assemble(const nlohmann::json& lists, const nlohmann::json& cards, const nlohmann::json& members);

}  // namespace korvane
