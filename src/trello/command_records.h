#pragma once
// The records that Trello commands take as arguments, decoded from the page's JSON.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvane {

struct CreateCardInput {
  std::string board_id, list_id, name, desc;
  std::vector<std::string> label_ids, checklist, member_ids;
};

struct UpdateCardInput {
  std::string card_id, name, desc;
  std::vector<std::string> label_ids, member_ids;
};

// A card position: a number, or "top" / "bottom".
struct CardPos {
  std::variant<double, std::string> value;
};

struct ActiveCard {
  std::string card_id, name, board_id, url;
};

void from_json(const nlohmann::json& value, CreateCardInput& input);
void from_json(const nlohmann::json& value, UpdateCardInput& input);
void from_json(const nlohmann::json& value, CardPos& pos);
void from_json(const nlohmann::json& value, ActiveCard& card);

}  // namespace korvane
