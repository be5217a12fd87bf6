/*
 * Runs the SQL statements on the `worktrees` table and turns a stored row into the JSON record for
 * the interface. Reads go through select_rows, which maps columns to a WorktreeRow by position;
 * each write prepares its own statement. Both take the connection first, then prepare, bind and
 * run, and a failure at one of these steps returns at once under the operation's prefix. Updates
 * and deletes match by id and do not fail when no row has it; worktree_finish is the one that
 * reports whether a row changed.
 */
#include "worktree/worktree_records.h"

#include <algorithm>

#include "util/path_components.h"
#include "worktree/worktree_executions.h"

namespace korvane {

namespace {

// The order is shared by read_row, by the binds in worktree_insert and by the fields of
// WorktreeRow. `status` is tenth, so it is index 9 when read and ?10 when inserted; a column added
// in the middle shifts all three.
constexpr const char* kColumns =
    "id, project_path, path, branch, base_branch, base_commit, kind, command, execution_id, status, outcome, "
    "created_at, ended_at";

Failure prefixed(const char* prefix, const std::string& error) { return Failure{std::string(prefix) + error}; }

WorktreeRow read_row(sqlite::Statement& stmt) {
  return WorktreeRow{stmt.text(0),     stmt.text(1),      stmt.text(2),     stmt.text(3),       stmt.text(4),
                     stmt.text(5),     stmt.text(6),      stmt.opt_text(7), stmt.opt_text(8),   stmt.text(9),
                     stmt.opt_text(10), stmt.int64(11), stmt.opt_int64(12)};
}

// Runs a SELECT over the columns with `tail` and one text parameter; every row read.
Result<std::vector<WorktreeRow>> select_rows(Store& store, const char* prefix, const std::string& tail, const std::string& value) {
  auto held = lock_connection(store);
  if (!held) return prefixed(prefix, held.error());
  // `tail` becomes part of the SQL text, so it must be fixed text, as in the callers here; outside
  // values go through ?1.
  auto stmt = held->db().prepare(std::string("SELECT ") + kColumns + tail);
  if (!stmt) return prefixed(prefix, stmt.error());
  stmt->bind(1, value);
  std::vector<WorktreeRow> rows;
  for (;;) {
    auto step = stmt->step();
    if (!step) return prefixed(prefix, step.error());
    // A false step means no rows are left. An error midway drops the rows already gathered, so a
    // caller does not get a partial list.
    if (!*step) return rows;
    rows.push_back(read_row(*stmt));
  }
}

Result<std::optional<WorktreeRow>> select_one(Store& store, const char* prefix, const std::string& tail, const std::string& value) {
  auto rows = select_rows(store, prefix, tail, value);
  if (!rows) return rows.failure();
  // No match is a success holding nullopt, which keeps "no such row" apart from a store failure.
  if (rows->empty()) return std::optional<WorktreeRow>();
  return std::optional<WorktreeRow>(std::move(rows->front()));
}

bool one_of(const std::string& text, std::initializer_list<const char*> allowed) {
  return std::any_of(allowed.begin(), allowed.end(), [&](const char* value) { return text == value; });
}

}  // namespace

Result<> worktree_insert(Store& store, const WorktreeRow& row) {
  const char* prefix = "worktrees insert: ";
  auto held = lock_connection(store);
  if (!held) return prefixed(prefix, held.error());
  auto stmt = held->db().prepare(std::string("INSERT INTO worktrees (") + kColumns +
                                 ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
  if (!stmt) return prefixed(prefix, stmt.error());
  auto done = stmt->bind(1, row.id).bind(2, row.project_path).bind(3, row.path).bind(4, row.branch)
                  .bind(5, row.base_branch).bind(6, row.base_commit).bind(7, row.kind).bind(8, row.command)
                  .bind(9, row.execution_id).bind(10, row.status).bind(11, row.outcome).bind(12, row.created_at)
                  .bind(13, row.ended_at).run();
  if (!done) return prefixed(prefix, done.error());
  return {};
}

Result<> worktree_set_status(Store& store, const std::string& id, const std::string& status) {
  const char* prefix = "worktrees set_status: ";
  auto held = lock_connection(store);
  if (!held) return prefixed(prefix, held.error());
  auto stmt = held->db().prepare("UPDATE worktrees SET status = ?2 WHERE id = ?1");
  if (!stmt) return prefixed(prefix, stmt.error());
  auto done = stmt->bind(1, id).bind(2, status).run();
  if (!done) return prefixed(prefix, done.error());
  return {};
}

Result<> worktree_set_execution(Store& store, const std::string& id, const std::string& execution_id,
                                const std::optional<std::string>& command) {
  const char* prefix = "worktrees set_execution: ";
  auto held = lock_connection(store);
  if (!held) return prefixed(prefix, held.error());
  // With a null ?3, COALESCE keeps the stored command: `run.started` passes none, so the command
  // already in the row stays.
  auto stmt = held->db().prepare("UPDATE worktrees SET execution_id = ?2, command = COALESCE(?3, command) WHERE id = ?1");
  if (!stmt) return prefixed(prefix, stmt.error());
  auto done = stmt->bind(1, id).bind(2, execution_id).bind(3, command).run();
  if (!done) return prefixed(prefix, done.error());
  return {};
}

Result<bool> worktree_finish(Store& store, WorktreeExecutions& executions, const WorktreeRow& row,
                             const std::string& outcome, std::int64_t ended_at) {
  // Comes before the status test so that the path's executions are dropped even when the row is
  // already closed.
  executions.forget_project_executions(row.path);
  // Tests the caller's copy of the row, not the table. Rows in another status, such as `mantida`
  // or `orfa`, are left as they are.
  if (row.status != "ativa") return false;
  const char* prefix = "worktrees finish: ";
  auto held = lock_connection(store);
  if (!held) return prefixed(prefix, held.error());
  auto stmt = held->db().prepare("UPDATE worktrees SET status = 'concluida', outcome = ?2, ended_at = ?3 WHERE id = ?1");
  if (!stmt) return prefixed(prefix, stmt.error());
  auto done = stmt->bind(1, row.id).bind(2, outcome).bind(3, ended_at).run();
  if (!done) return prefixed(prefix, done.error());
  // Zero when the row was deleted after the caller read it. The count belongs to the connection's
  // last statement, so it is read while `held` is still in scope.
  return held->db().changes() > 0;
}

Result<std::optional<WorktreeRow>> worktree_find_by_path(Store& store, const std::string& path) {
  // This is SQL equality on the text, not same_path, so `path` must be spelled as it was stored.
  return select_one(store, "worktrees find_by_path: ", " FROM worktrees WHERE path = ?1", path);
}

Result<std::optional<WorktreeRow>> worktree_get(Store& store, const std::string& id) {
  return select_one(store, "worktrees get: ", " FROM worktrees WHERE id = ?1", id);
}

Result<WorktreeRow> worktree_get_or_missing(Store& store, const std::string& id) {
  auto row = worktree_get(store, id);
  if (!row) return row.failure();
  if (!*row) return Failure{"Worktree `" + id + "` não encontrada."};
  return std::move(**row);
}

Result<> worktree_delete(Store& store, const std::string& id) {
  const char* prefix = "worktrees delete: ";
  auto held = lock_connection(store);
  if (!held) return prefixed(prefix, held.error());
  auto stmt = held->db().prepare("DELETE FROM worktrees WHERE id = ?1");
  if (!stmt) return prefixed(prefix, stmt.error());
  auto done = stmt->bind(1, id).run();
  if (!done) return prefixed(prefix, done.error());
  return {};
}

Result<std::vector<WorktreeRow>> worktrees_list_rows(Store& store, const std::string& project_path) {
  // The id settles ties between equal creation times. scan_worktrees sorts by the same rule after
  // adding rows, so the two must change together.
  return select_rows(store, "worktrees list: ", " FROM worktrees WHERE project_path = ?1 ORDER BY created_at DESC, id DESC",
                     project_path);
}

Result<std::optional<std::string>> worktree_main_project(Store& store, const std::string& path) {
  auto row = worktree_find_by_path(store, path);
  if (!row) return row.failure();
  if (!*row) return std::optional<std::string>();
  return std::optional<std::string>((*row)->project_path);
}

std::optional<std::string> worktree_project_of(Store& store, const std::string& path) {
  auto project = worktree_main_project(store, path);
  // `*project` is itself an optional, so "no row" and "store failed" both end as nullopt.
  return project ? *project : std::nullopt;
}

bool worktree_is_busy(const WorktreeRow& row, const std::vector<std::string>& running) {
  // Either sign is enough: a row already `concluida` is still busy while its path is in `running`.
  return row.status == "ativa" ||
         std::any_of(running.begin(), running.end(), [&](const std::string& path) { return same_path(path, row.path); });
}

Result<nlohmann::ordered_json> worktree_record_from_row(const WorktreeRow& row, std::uint32_t commits_ahead,
                                                        std::uint32_t dirty_files, const std::optional<std::string>& orphan_cause) {
  // The writes above store these texts unchecked, so an unknown value is stopped here, before a
  // record is built from it.
  if (!one_of(row.kind, {"run", "session"})) return Failure{"tipo de worktree inválido: " + row.kind};
  if (!one_of(row.status, {"ativa", "concluida", "mantida", "integrada", "orfa"}))
    return Failure{"status de worktree inválido: " + row.status};
  if (row.outcome && !one_of(*row.outcome, {"ok", "falha", "cancelada"}))
    return Failure{"desfecho de worktree inválido: " + *row.outcome};
  auto optional_text = [](const std::optional<std::string>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
  };
  // ordered_json keeps insertion order, so the order of these assignments is the key order of the
  // output. Absent values are written as null and their keys stay present.
  nlohmann::ordered_json record;
  record["id"] = row.id;
  record["project"] = row.project_path;
  record["path"] = row.path;
  record["branch"] = row.branch;
  record["baseBranch"] = row.base_branch;
  record["baseCommit"] = row.base_commit;
  record["kind"] = row.kind;
  record["command"] = optional_text(row.command);
  record["executionId"] = optional_text(row.execution_id);
  record["status"] = row.status;
  record["outcome"] = optional_text(row.outcome);
  record["orphanCause"] = optional_text(orphan_cause);
  record["commitsAhead"] = commits_ahead;
  record["dirtyFiles"] = dirty_files;
  record["createdAt"] = row.created_at;
  record["endedAt"] = row.ended_at ? nlohmann::ordered_json(*row.ended_at) : nlohmann::ordered_json(nullptr);
  return record;
}

}  // namespace korvane
