#pragma once
// The pieces of a board's move history that can be checked without Trello.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace korvane {

// A Trello timestamp ("YYYY-MM-DDTHH:MM:SS[.fraction]Z") as Unix seconds; none when malformed.
std::optional<std::int64_t> trello_timestamp(const std::string& text);

// The `BoardMove` an action stands for; none when it is not a move.
std::optional<nlohmann::ordered_json> classify_move(const nlohmann::json& action);

}  // namespace korvane
