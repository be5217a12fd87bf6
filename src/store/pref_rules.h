#pragma once
// The rules of preference values: which keys are checked and how, and which keys a null
// deletes instead of storing.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace korvane {

// Whether `key` is one whose value is checked before it is stored.
bool is_validated_pref(std::string_view key);

// Whether a null value for `key` deletes the row instead of storing the text `null`.
bool is_deleted_by_null(std::string_view key);

// The first rule that the (non-null) `value` of a validated `key` breaks, as the message the
// user reads; none when it passes or when the key is not validated.
std::optional<std::string> pref_rule_violation(std::string_view key, const nlohmann::json& value);

}  // namespace korvane
