#pragma once
// Reading the members of a record the interface sends. A member of the wrong type, or a
// required one that is missing, throws std::invalid_argument with the text the user reads
// ("missing field `runId`", "invalid type: a string, expected i64"), which the command table
// turns into the command's error.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace korvane::fields {

// Throws unless `value` is a JSON object; `record` names the record type in the text.
void require_object(const nlohmann::json& value, std::string_view record);

std::string text(const nlohmann::json& object, const char* key);
// Absent and null read as none.
std::optional<std::string> opt_text(const nlohmann::json& object, const char* key);
std::optional<std::int64_t> opt_int64(const nlohmann::json& object, const char* key);
std::optional<double> opt_number(const nlohmann::json& object, const char* key);
std::int64_t int64(const nlohmann::json& object, const char* key);
// Absent reads as `fallback`; null is refused.
std::string text_or(const nlohmann::json& object, const char* key, std::string fallback);
std::int64_t int64_or(const nlohmann::json& object, const char* key, std::int64_t fallback);
// The array member, or none when absent or null.
const nlohmann::json* opt_array(const nlohmann::json& object, const char* key);
// Any JSON value; absent reads as `fallback`, null as null.
nlohmann::json value_or(const nlohmann::json& object, const char* key, nlohmann::json fallback);

}  // namespace korvane::fields
