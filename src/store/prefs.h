#pragma once
// Preferences: a flat map from dotted keys to JSON values, shared by every window. The reader
// and writer here are the ones behind `prefs_get` and `prefs_set`; backend code calls them
// directly with the same rules, and its writes reach no window as an event.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "store/store.h"
#include "util/result.h"

namespace korvane {

// The stored value of `key`, or null when no row has it. Fails with the lock or database text,
// or "pref `{key}` não é JSON válido: {e}" for a stored text that does not parse.
Result<nlohmann::json> read_pref(Store& store, std::string_view key);

// Validates and stores `value` as compact JSON under `key`; a null deletes the keys that a null
// deletes and is stored as `null` for the others. A refused value fails with "invalid_pref: "
// and the rule's message and leaves the stored value unchanged. Emits no event.
Result<> write_pref(Store& store, std::string_view key, const nlohmann::json& value);

// Removes `key`; a missing key is no failure.
Result<> prefs_delete(Store& store, std::string_view key);

}  // namespace korvane
