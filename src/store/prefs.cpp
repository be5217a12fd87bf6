/*
 * Stores single preferences as JSON text in `prefs` and parses them back. A write passes the null
 * and rule checks and is serialised before it touches the connection. Each function takes the
 * connection lock itself, so callers must not hold it.
 */
#include "store/prefs.h"

#include "store/pref_rules.h"

namespace korvane {

Result<nlohmann::json> read_pref(Store& store, std::string_view key) {
  // Declared outside the inner scope so that the lock and the statement are gone before parsing
  // starts.
  std::string stored;
  {
    auto held = lock_connection(store);
    if (!held) return held.failure();
    auto stmt = held->db().prepare("SELECT value_json FROM prefs WHERE key = ?1");
    if (!stmt) return stmt.failure();
    auto row = stmt->bind(1, key).step();
    if (!row) return row.failure();
    // A missing row and a stored `null` read the same to the caller.
    if (!*row) return nlohmann::json();
    stored = stmt->text(0);
  }
  try {
    return nlohmann::json::parse(stored);
  } catch (const nlohmann::json::exception& e) {
    return Failure{"pref `" + std::string(key) + "` não é JSON válido: " + e.what()};
  }
}

Result<> write_pref(Store& store, std::string_view key, const nlohmann::json& value) {
  // Must come before the lock below, because prefs_delete takes it too.
  if (value.is_null() && is_deleted_by_null(key)) return prefs_delete(store, key);
  if (!value.is_null()) {
    if (auto broken = pref_rule_violation(key, value)) return Failure{"invalid_pref: " + *broken};
  }
  std::string text;
  try {
    // dump throws when a string in the value is not valid UTF-8.
    text = value.dump();
  } catch (const nlohmann::json::exception& e) {
    return Failure{e.what()};
  }
  auto held = lock_connection(store);
  if (!held) return held.failure();
  auto stmt = held->db().prepare(
      "INSERT INTO prefs (key, value_json) VALUES (?1, ?2) "
      "ON CONFLICT(key) DO UPDATE SET value_json = excluded.value_json");
  if (!stmt) return stmt.failure();
  return stmt->bind(1, key).bind(2, text).run();
}

Result<> prefs_delete(Store& store, std::string_view key) {
  auto held = lock_connection(store);
  if (!held) return held.failure();
  auto stmt = held->db().prepare("DELETE FROM prefs WHERE key = ?1");
  if (!stmt) return stmt.failure();
  return stmt->bind(1, key).run();
}

}  // namespace korvane
