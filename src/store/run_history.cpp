/*
 * Writes a run's life into `runs` and `run_phases`. record_run inserts the row and answers its id,
 * which the caller later hands to update_run. An update is checked against the status lists first,
 * then its fields, phases and model go through one transaction that commits last. The model comes
 * from the update itself or is worked out from the phases.
 */
#include "store/run_history.h"

#include <algorithm>
#include <array>

#include "store/card_id.h"
#include "store/clock.h"
#include "store/row_owner.h"
#include "util/white_space.h"

namespace korvane {
namespace {

// These two lists must match the CHECK constraints on `runs.status` and `run_phases.status` in the
// schema; a value present only here would pass validation and then fail in the database.
constexpr std::array<const char*, 4> kRunStatuses = {"running", "finished", "failed", "cancelado"};
constexpr std::array<const char*, 5> kPhaseStatuses = {"pending", "running", "done", "failed", "skipped"};

template <std::size_t N>
bool allowed(const std::string& value, const std::array<const char*, N>& values) {
  return std::any_of(values.begin(), values.end(), [&](const char* v) { return value == v; });
}

template <std::size_t N>
std::string joined(const std::array<const char*, N>& values) {
  std::string out;
  for (const char* v : values) out += (out.empty() ? "" : ", ") + std::string(v);
  return out;
}

// The first broken rule of an update, checked before the database is touched.
std::optional<std::string> update_violation(const RunUpdate& update) {
  if (update.status && !allowed(*update.status, kRunStatuses))
    return "status de run inválido: `" + *update.status + "` (esperado um de " + joined(kRunStatuses) + ")";
  // Without phases there is nothing left to check; an empty list also passes.
  if (!update.phases) return std::nullopt;
  for (const PhaseInput& phase : *update.phases) {
    if (!allowed(phase.status, kPhaseStatuses))
      return "status de fase inválido: `" + phase.status + "` (esperado um de " + joined(kPhaseStatuses) + ")";
    if (phase.attempt < 0) return "tentativa de fase inválida: " + std::to_string(phase.attempt) + " (esperado ≥ 0)";
  }
  return std::nullopt;
}

// Turns a blank model or effort into NULL. Text that is not blank is kept as given, surrounding
// spaces included.
std::optional<std::string> unless_blank(const std::string& text) {
  if (is_blank(text)) return std::nullopt;
  return text;
}

// Runs inside the caller's transaction, so the delete and the inserts take effect together. If two
// phases share a number, the later one overwrites the earlier: 1, 2, 2 leaves two rows, the second
// holding the last phase's values. An empty list leaves the run with no phases.
Result<> replace_phases(sqlite::Connection& db, std::int64_t id, const std::vector<PhaseInput>& phases) {
  auto cleared = db.prepare("DELETE FROM run_phases WHERE run_row_id = ?1");
  if (!cleared) return cleared.failure();
  if (auto done = cleared->bind(1, id).run(); !done) return done;
  for (const PhaseInput& phase : phases) {
    auto insert = db.prepare(
        "INSERT INTO run_phases (run_row_id, num, title, status, attempt, model, effort) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) "
        "ON CONFLICT(run_row_id, num) DO UPDATE SET title = excluded.title, status = excluded.status, "
        "attempt = excluded.attempt, model = excluded.model, effort = excluded.effort");
    if (!insert) return insert.failure();
    insert->bind(1, id).bind(2, phase.num).bind(3, phase.title).bind(4, phase.status).bind(5, phase.attempt);
    insert->bind(6, unless_blank(phase.model)).bind(7, unless_blank(phase.effort));
    if (auto done = insert->run(); !done) return done;
  }
  return {};
}

// An absent model is written as NULL, unlike the COALESCE update, which would keep the old one.
Result<> set_model(sqlite::Connection& db, std::int64_t id, const std::optional<std::string>& model) {
  auto stmt = db.prepare("UPDATE runs SET model = ?2 WHERE id = ?1");
  if (!stmt) return stmt.failure();
  return stmt->bind(1, id).bind(2, model).run();
}

}  // namespace

Result<std::int64_t> record_run(Store& store, const RunRecord& record, const WorktreeProjectLookup& worktree_project) {
  // Resolved before the lock is taken below, since resolve_active_owner locks the store itself.
  auto owner = resolve_active_owner(store);
  if (!owner) return owner.failure();
  const std::int64_t started_at = record.started_at.value_or(static_cast<std::int64_t>(now_unix_secs()));
  const std::string options = json_to_text(record.options);
  auto card = resolve_card_id(store, record.project_path, record.card_id, worktree_project);
  if (!card) return card.failure();

  auto held = lock_connection(store);
  if (!held) return held.failure();
  auto stmt = held->db().prepare(
      "INSERT INTO runs (project_path, run_id, input, engine, options_json, started_at, status, origin, card_id, owner) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'running', ?7, ?8, ?9)");
  if (!stmt) return stmt.failure();
  stmt->bind(1, record.project_path).bind(2, record.run_id).bind(3, record.input).bind(4, record.engine);
  // With no active owner the row is stored without one, and the next resolution that has an
  // identity claims it.
  stmt->bind(5, options).bind(6, started_at).bind(7, "gui").bind(8, *card).bind(9, *owner);
  if (auto done = stmt->run(); !done) return done.failure();
  // Read while the lock is still held, so that no other insert on the connection can change the id
  // in between.
  return held->db().last_insert_rowid();
}

Result<> update_run(Store& store, std::int64_t id, const RunUpdate& update) {
  if (auto broken = update_violation(update)) return Failure{*broken};

  auto held = lock_connection(store);
  if (!held) return held.failure();
  sqlite::Connection& db = held->db();
  auto tx = sqlite::Transaction::begin(db, sqlite::Transaction::Kind::Deferred);
  if (!tx) return tx.failure();

  // An absent field binds as NULL and COALESCE keeps the stored value, so this statement can
  // replace a value but not clear it.
  auto stmt = db.prepare(
      "UPDATE runs SET status = COALESCE(?2, status), ended_at = COALESCE(?3, ended_at), "
      "tokens_in = COALESCE(?4, tokens_in), tokens_out = COALESCE(?5, tokens_out), "
      "tokens_cache_read = COALESCE(?6, tokens_cache_read), tokens_cache_create = COALESCE(?7, tokens_cache_create), "
      "cost_usd = COALESCE(?8, cost_usd) WHERE id = ?1");
  if (!stmt) return stmt.failure();
  stmt->bind(1, id).bind(2, update.status).bind(3, update.ended_at).bind(4, update.tokens_in);
  stmt->bind(5, update.tokens_out).bind(6, update.tokens_cache_read).bind(7, update.tokens_cache_create);
  stmt->bind(8, update.cost_usd);
  if (auto done = stmt->run(); !done) return done;
  // SQLite counts matched rows even when their values stay the same, so zero means that the id
  // does not exist.
  if (db.changes() == 0) return Failure{"run " + std::to_string(id) + " não existe no histórico"};

  if (update.phases) {
    if (auto replaced = replace_phases(db, id, *update.phases); !replaced) return replaced;
    // Runs for an empty list too: with no model given and none named by a phase, the stored model
    // is cleared.
    if (auto set = set_model(db, id, run_model_from_phases(update.model, *update.phases)); !set) return set;
  } else if (update.model) {
    if (auto set = set_model(db, id, update.model); !set) return set;
  }
  return tx->commit();
}

// Sorts the named phases by number, then counts for each how many share its model. For phases 1
// "a", 2 "b", 3 "b" the counts are 1, 2, 2 and "b" wins. A given model is returned as it is, even
// when blank.
std::optional<std::string> run_model_from_phases(const std::optional<std::string>& given,
                                                 const std::vector<PhaseInput>& phases) {
  if (given) return given;
  std::vector<const PhaseInput*> named;
  for (const PhaseInput& phase : phases)
    if (!is_blank(phase.model)) named.push_back(&phase);
  std::stable_sort(named.begin(), named.end(), [](const PhaseInput* a, const PhaseInput* b) { return a->num < b->num; });
  const PhaseInput* best = nullptr;
  std::size_t best_count = 0;
  for (const PhaseInput* phase : named) {
    const auto count = static_cast<std::size_t>(std::count_if(
        named.begin(), named.end(), [&](const PhaseInput* other) { return other->model == phase->model; }));
    // Strictly greater, so a tie stays with the lower phase number: 1 "a", 2 "b" answers "a".
    if (count > best_count) {
      best = phase;
      best_count = count;
    }
  }
  if (best == nullptr) return std::nullopt;
  return best->model;
}

}  // namespace korvane
