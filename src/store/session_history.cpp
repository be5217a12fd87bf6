/*
 * Writes one session record to the `sessions` table, as an INSERT when it carries no id and as an
 * UPDATE when it does. Whatever is handed the Store itself runs before lock_connection, because
 * that lock is not re-entrant; from there on the helpers work on the held connection. The owner
 * lookup and the INSERT share one hold, so no other user of the store can slip a row of the same
 * conversation in between.
 */
#include "store/session_history.h"

#include <array>

#include "store/card_id.h"
#include "store/clock.h"
#include "store/conversation_id.h"
#include "store/row_owner.h"

namespace korvane {
namespace {

constexpr std::array<const char*, 3> kEngines = {"claude", "codex", "cursor"};

// Returns nothing when the record passes. The engine must match exactly, so `Claude` is refused; a
// missing conversation id is allowed.
std::optional<std::string> record_violation(const SessionRecord& record) {
  bool engine_ok = false;
  for (const char* engine : kEngines) engine_ok = engine_ok || record.engine == engine;
  if (!engine_ok) return "engine de sessão inválida: `" + record.engine + "` (esperado um de claude, codex, cursor)";
  if (record.conversation_id) return conversation_id_violation(*record.conversation_id);
  return std::nullopt;
}

// The first owner recorded for the conversation, if any.
Result<std::optional<std::string>> conversation_owner(sqlite::Connection& db, const std::string& conversation_id) {
  // Rows without an owner are passed over: with id 3 unowned, id 5 owned by `a` and id 9 by `b`,
  // the answer is `a`. No match is a success holding an empty optional, unlike a failed query.
  auto stmt = db.prepare("SELECT owner FROM sessions WHERE conversation_id = ?1 AND owner IS NOT NULL ORDER BY id LIMIT 1");
  if (!stmt) return stmt.failure();
  auto row = stmt->bind(1, conversation_id).step();
  if (!row) return row.failure();
  if (!*row) return std::optional<std::string>();
  return stmt->opt_text(0);
}

// Every row of a conversation keeps the owner of its oldest owned row.
Result<std::optional<std::string>> pick_owner(sqlite::Connection& db, const SessionRecord& record,
                                              const std::optional<std::string>& active_owner) {
  if (record.conversation_id) {
    auto existing = conversation_owner(db, *record.conversation_id);
    // Returns at once on a failed query or a found owner; only a conversation with no owned row
    // falls through.
    if (!existing || *existing) return existing;
  }
  return active_owner;
}

// Fills ?1 to ?9 of the INSERT only. The UPDATE has the row id at ?1, which moves these columns up
// by one, so it does its own binding.
void bind_common(sqlite::Statement& stmt, const SessionRecord& record, std::int64_t started_at, const std::string& tokens) {
  stmt.bind(1, record.project_path).bind(2, record.command).bind(3, record.session_id).bind(4, record.model);
  stmt.bind(5, started_at).bind(6, record.ended_at).bind(7, record.cost_usd).bind(8, tokens).bind(9, record.engine);
}

Result<std::int64_t> update_row(sqlite::Connection& db, const SessionRecord& record, std::int64_t started_at,
                                const std::string& tokens) {
  // COALESCE order decides who wins: a given worktree or title replaces the stored one, while a
  // stored conversation id beats the given one. The columns without COALESCE are overwritten, even
  // with NULL.
  auto stmt = db.prepare(
      "UPDATE sessions SET project_path = ?2, command = ?3, session_id = ?4, model = ?5, started_at = ?6, "
      "ended_at = ?7, cost_usd = ?8, tokens_json = ?9, engine = ?10, worktree_path = COALESCE(?11, worktree_path), "
      "title = COALESCE(?12, title), conversation_id = COALESCE(conversation_id, ?13) WHERE id = ?1");
  if (!stmt) return stmt.failure();
  stmt->bind(1, *record.id).bind(2, record.project_path).bind(3, record.command).bind(4, record.session_id);
  stmt->bind(5, record.model).bind(6, started_at).bind(7, record.ended_at).bind(8, record.cost_usd).bind(9, tokens);
  stmt->bind(10, record.engine).bind(11, record.worktree_path).bind(12, record.title).bind(13, record.conversation_id);
  if (auto done = stmt->run(); !done) return done.failure();
  // SQLite counts matched rows even if their values stay the same, so zero means that no row has
  // this id.
  if (db.changes() == 0) return Failure{"sessão " + std::to_string(*record.id) + " não existe no histórico"};
  return *record.id;
}

}  // namespace

Result<std::int64_t> record_session(Store& store, const SessionRecord& record,
                                    const WorktreeProjectLookup& worktree_project) {
  std::optional<std::string> active_owner;
  if (!record.id) {
    auto owner = resolve_active_owner(store);
    if (!owner) return owner.failure();
    active_owner = *owner;
  }
  if (auto broken = record_violation(record)) return Failure{*broken};
  const std::int64_t started_at = record.started_at.value_or(static_cast<std::int64_t>(now_unix_secs()));
  const std::string tokens = json_to_text(record.tokens);
  std::optional<std::string> card;
  if (!record.id) {
    auto resolved = resolve_card_id(store, record.project_path, record.card_id, worktree_project);
    if (!resolved) return resolved.failure();
    card = *resolved;
  }

  auto held = lock_connection(store);
  if (!held) return held.failure();
  sqlite::Connection& db = held->db();
  if (record.id) return update_row(db, record, started_at, tokens);

  auto owner = pick_owner(db, record, active_owner);
  if (!owner) return owner.failure();
  auto stmt = db.prepare(
      "INSERT INTO sessions (project_path, command, session_id, model, started_at, ended_at, cost_usd, tokens_json, "
      "engine, card_id, worktree_path, title, conversation_id, owner) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
  if (!stmt) return stmt.failure();
  bind_common(*stmt, record, started_at, tokens);
  stmt->bind(10, card).bind(11, record.worktree_path).bind(12, record.title).bind(13, record.conversation_id);
  stmt->bind(14, *owner);
  if (auto done = stmt->run(); !done) return done.failure();
  // Read under the same lock as the INSERT, so it cannot be the id of another caller's row.
  return db.last_insert_rowid();
}

}  // namespace korvane
