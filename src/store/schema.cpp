/*
 * Brings a database to the current shape, whether it is empty, old or already up to date.
 * migrate_schema creates the first tables, raises the version number, repairs the shape of
 * `sessions`, then adds later tables, columns and indexes. Apart from the version number, the
 * steps look at what exists rather than at the version, so running them again changes nothing that
 * is already in place. The order matters: the `sessions` rebuild copies only first-version
 * columns, and indexes need their columns first. Only the `sessions` step opens a transaction
 * here, so a failure elsewhere leaves the earlier steps applied, and the next run carries on from
 * there.
 */
#include "store/schema.h"

#include <algorithm>
#include <array>

namespace korvane {
namespace {

// Tables and indexes of the first version. Later columns are added by the steps below, on a
// fresh database exactly as on an old one, so both end in the same shape.
constexpr const char* kFirstVersion = R"sql(
CREATE TABLE IF NOT EXISTS projects (
  path TEXT PRIMARY KEY NOT NULL,
  last_opened_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS prefs (
  key TEXT PRIMARY KEY NOT NULL,
  value_json TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS runs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  project_path TEXT NOT NULL,
  run_id TEXT NOT NULL,
  input TEXT NOT NULL,
  engine TEXT NOT NULL,
  options_json TEXT NOT NULL DEFAULT '{}',
  started_at INTEGER NOT NULL,
  ended_at INTEGER NULL,
  status TEXT NOT NULL CHECK (status IN ('running', 'finished', 'failed', 'cancelado')),
  tokens_in INTEGER NOT NULL DEFAULT 0,
  tokens_out INTEGER NOT NULL DEFAULT 0,
  tokens_cache_read INTEGER NOT NULL DEFAULT 0,
  tokens_cache_create INTEGER NOT NULL DEFAULT 0,
  cost_usd REAL NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS runs_project_started ON runs (project_path, started_at DESC);
)sql"
R"sql(
CREATE TABLE IF NOT EXISTS sessions (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  project_path TEXT NOT NULL,
  command TEXT NOT NULL,
  session_id TEXT NULL,
  model TEXT NULL,
  started_at INTEGER NOT NULL,
  ended_at INTEGER NULL,
  cost_usd REAL NULL,
  tokens_json TEXT NOT NULL DEFAULT '{}',
  engine TEXT NOT NULL DEFAULT 'claude'
);
CREATE INDEX IF NOT EXISTS sessions_project_started ON sessions (project_path, started_at DESC);
)sql";

// Must keep the same columns as `sessions` in the first version, because this table takes its name
// after the copy. There is no IF NOT EXISTS, so a leftover `sessions_new` makes the rebuild fail
// instead of mixing its rows in.
constexpr const char* kSessionsRebuild = R"sql(
CREATE TABLE sessions_new (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  project_path TEXT NOT NULL,
  command TEXT NOT NULL,
  session_id TEXT NULL,
  model TEXT NULL,
  started_at INTEGER NOT NULL,
  ended_at INTEGER NULL,
  cost_usd REAL NULL,
  tokens_json TEXT NOT NULL DEFAULT '{}',
  engine TEXT NOT NULL DEFAULT 'claude'
);
)sql";

// A CHECK passes on NULL, so `command` and `outcome` may be absent despite their lists. IF NOT
// EXISTS leaves an existing table alone, so editing a list here does not change databases that
// already have the table.
constexpr const char* kWorktrees = R"sql(
CREATE TABLE IF NOT EXISTS worktrees (
  id TEXT PRIMARY KEY NOT NULL,
  project_path TEXT NOT NULL,
  path TEXT NOT NULL UNIQUE,
  branch TEXT NOT NULL,
  base_branch TEXT NOT NULL,
  base_commit TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('run', 'session')),
  command TEXT NULL CHECK (command IN ('init', 'planning', 'ai-context', 'chat')),
  execution_id TEXT NULL,
  status TEXT NOT NULL CHECK (status IN ('ativa', 'concluida', 'mantida', 'integrada', 'orfa')),
  outcome TEXT NULL CHECK (outcome IN ('ok', 'falha', 'cancelada')),
  created_at INTEGER NOT NULL,
  ended_at INTEGER NULL
);
CREATE INDEX IF NOT EXISTS worktrees_project_created ON worktrees (project_path, created_at DESC);
)sql";

// The UNIQUE pair is the conflict target of the phase upsert in the run history; without it that
// statement would not prepare.
constexpr const char* kRunPhases = R"sql(
CREATE TABLE IF NOT EXISTS run_phases (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  run_row_id INTEGER NOT NULL,
  num INTEGER NOT NULL,
  title TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL CHECK (status IN ('pending', 'running', 'done', 'failed', 'skipped')),
  attempt INTEGER NOT NULL DEFAULT 0 CHECK (attempt >= 0),
  model TEXT NULL,
  effort TEXT NULL,
  UNIQUE (run_row_id, num)
);
)sql";

// Holds single text values by key, among them the last valid owner. Resolving the owner needs this
// table.
constexpr const char* kAppState = R"sql(
CREATE TABLE IF NOT EXISTS app_state (
  key TEXT PRIMARY KEY NOT NULL,
  value TEXT NOT NULL
);
)sql";

// An index on columns that the first version lacks. `table` is looked up before `sql` runs, so the
// two must name the same table.
struct LaterIndex {
  const char* table;
  const char* sql;
};
// Kept apart from the first-version batch because `conversation_id` and `owner` do not exist until
// the column steps have run.
constexpr std::array<LaterIndex, 3> kLaterIndexes = {{
    {"sessions", "CREATE INDEX IF NOT EXISTS sessions_conversation ON sessions (conversation_id)"},
    {"sessions", "CREATE INDEX IF NOT EXISTS sessions_owner_started ON sessions (owner, started_at DESC)"},
    {"runs", "CREATE INDEX IF NOT EXISTS runs_owner_started ON runs (owner, started_at DESC)"},
}};

// Gives errors their place, for example "runs.owner: " followed by the database text.
Failure prefixed(const std::string& prefix, const std::string& text) { return Failure{prefix + ": " + text}; }

bool has_column(const std::vector<ColumnInfo>& columns, std::string_view name) {
  return std::any_of(columns.begin(), columns.end(), [&](const ColumnInfo& c) { return c.name == name; });
}

// The pointer leads into `columns`, so it is valid only while that vector lives unchanged; null
// when no column has the name.
const ColumnInfo* find_column(const std::vector<ColumnInfo>& columns, std::string_view name) {
  for (const auto& c : columns)
    if (c.name == name) return &c;
  return nullptr;
}

// SQLite answers 0 for a database whose version was not set, and the fallback for a missing row is
// the same 0.
Result<std::int64_t> read_user_version(sqlite::Connection& db) {
  auto stmt = db.prepare_once("PRAGMA user_version");
  if (!stmt) return prefixed("pragma user_version", stmt.error());
  auto row = stmt->step();
  if (!row) return prefixed("pragma user_version", row.error());
  return *row ? stmt->int64(0) : 0;
}

// Adds `column` to `table` when missing. Failure: "{table}.{column}: {e}".
Result<> add_column_if_missing(sqlite::Connection& db, std::string_view table, std::string_view column,
                               std::string_view declaration) {
  const std::string context = std::string(table) + "." + std::string(column);
  // ADD COLUMN has no IF NOT EXISTS in SQLite, so the existing columns are read first. The names
  // and the declaration are joined into the SQL as text, since identifiers cannot be bound; pass
  // constants only.
  auto columns = table_columns(db, table);
  if (!columns) return columns.failure();
  if (has_column(*columns, column)) return {};
  auto added = db.exec("ALTER TABLE " + std::string(table) + " ADD COLUMN " + std::string(column) + " " +
                       std::string(declaration) + ";");
  if (!added) return prefixed(context, added.error());
  return {};
}

// Raises the AUTOINCREMENT counter of `table` to at least `floor`, so that ids handed out
// before a rebuild are never handed out again.
Result<> keep_sequence_floor(sqlite::Connection& db, std::string_view table, std::int64_t floor) {
  // Zero means that the old table had no counter, so there is nothing to preserve.
  if (floor <= 0) return {};
  // Raises a counter that is too low. If ids up to 40 were handed out but the highest surviving
  // row is 37, the copy leaves the counter at 37; this sets it to 40 and the next id is 41.
  auto update = db.prepare_once("UPDATE sqlite_sequence SET seq = ?2 WHERE name = ?1 AND seq < ?2");
  if (!update) return update.failure();
  if (auto done = update->bind(1, table).bind(2, floor).run(); !done) return done;
  // Covers a table with no counter row yet, which the update above cannot touch.
  auto insert = db.prepare_once(
      "INSERT INTO sqlite_sequence (name, seq) SELECT ?1, ?2 "
      "WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = ?1)");
  if (!insert) return insert.failure();
  return insert->bind(1, table).bind(2, floor).run();
}

// Answers the last id counter of `table`, or 0 when it has no row in `sqlite_sequence`.
Result<std::int64_t> sequence_of(sqlite::Connection& db, std::string_view table) {
  auto stmt = db.prepare_once("SELECT seq FROM sqlite_sequence WHERE name = ?1");
  if (!stmt) return stmt.failure();
  auto row = stmt->bind(1, table).step();
  if (!row) return row.failure();
  return *row ? stmt->int64(0) : 0;
}

// The old `sessions` shape (cost declared NOT NULL) rebuilt in the first-version shape,
// rows and ids kept, `engine` carried over when the old table has it.
Result<> rebuild_sessions(sqlite::Connection& db, bool old_has_engine) {
  // Read before the drop, because SQLite deletes a table's counter row together with the table.
  auto sequence = sequence_of(db, "sessions");
  if (!sequence) return sequence.failure();
  // Only these ten columns are carried over, so the rebuild has to run before the later columns
  // are added. Rows from a table without `engine` get 'claude', the same value as the column's
  // default.
  const std::string copy =
      std::string("INSERT INTO sessions_new (id, project_path, command, session_id, model, started_at, ended_at, "
                  "cost_usd, tokens_json, engine) SELECT id, project_path, command, session_id, model, started_at, "
                  "ended_at, cost_usd, tokens_json, ") +
      (old_has_engine ? "engine" : "'claude'") + " FROM sessions;";
  // The copy must finish before the drop, and the drop must free the name before the rename. The
  // index goes away with the old table, so it is created again at the end.
  for (const std::string& sql :
       {std::string(kSessionsRebuild), copy, std::string("DROP TABLE sessions;"),
        std::string("ALTER TABLE sessions_new RENAME TO sessions;"),
        std::string("CREATE INDEX IF NOT EXISTS sessions_project_started ON sessions (project_path, started_at DESC);")}) {
    if (auto done = db.exec(sql); !done) return done;
  }
  return keep_sequence_floor(db, "sessions", *sequence);
}

// Step 5: in one deferred transaction, the old `sessions` shape rebuilt, or `engine` added.
Result<> migrate_sessions_shape(sqlite::Connection& db) {
  // Keeps the copy, drop and rename together, so that a failure halfway does not leave the
  // database without its `sessions` table.
  auto tx = sqlite::Transaction::begin(db, sqlite::Transaction::Kind::Deferred);
  if (!tx) return prefixed("migração sessions", tx.error());
  auto columns = table_columns(db, "sessions");
  if (!columns) return columns.failure();
  const ColumnInfo* cost = find_column(*columns, "cost_usd");
  // A required cost marks the old shape. SQLite cannot lift NOT NULL from a column in place, hence
  // the rebuild; afterwards the column accepts NULL, so the next run skips this branch.
  if (cost != nullptr && cost->not_null) {
    if (auto rebuilt = rebuild_sessions(db, has_column(*columns, "engine")); !rebuilt)
      return prefixed("reconstrução de sessions", rebuilt.error());
  } else if (!has_column(*columns, "engine")) {
    if (auto added = db.exec("ALTER TABLE sessions ADD COLUMN engine TEXT NOT NULL DEFAULT 'claude';"); !added)
      return prefixed("sessions.engine", added.error());
  }
  if (auto committed = tx->commit(); !committed) return prefixed("migração sessions", committed.error());
  return {};
}

// `sql` may hold several statements, and they must tolerate being run again, because this is
// called on each migration.
Result<> create_if_missing(sqlite::Connection& db, const char* sql, const char* context) {
  if (auto done = db.exec(sql); !done) return prefixed(context, done.error());
  return {};
}

}  // namespace

// An unknown table gives no rows and so an empty list, not a failure; migrate_schema relies on
// this to skip indexes. `table` becomes part of the SQL text, so pass only known names.
Result<std::vector<ColumnInfo>> table_columns(sqlite::Connection& db, std::string_view table) {
  const std::string context = "table_info(" + std::string(table) + ")";
  auto stmt = db.prepare_once("PRAGMA table_info(" + std::string(table) + ")");
  if (!stmt) return prefixed(context, stmt.error());
  std::vector<ColumnInfo> columns;
  for (;;) {
    auto row = stmt->step();
    if (!row) return prefixed(context, row.error());
    if (!*row) break;
    // In the table_info result, column 1 is the name and column 3 the NOT NULL flag.
    columns.push_back({stmt->text(1), stmt->int64(3) != 0});
  }
  return columns;
}

Result<> migrate_schema(sqlite::Connection& db) {
  auto version = read_user_version(db);
  if (!version) return version.failure();

  // The first-version batch only creates what is missing, so it also completes a database whose
  // version says it was created but which lacks some of its tables.
  if (auto created = create_if_missing(db, kFirstVersion, "schema v1"); !created) return created;

  // Existing rows get NULL, which the CHECK lets through.
  if (auto origin = add_column_if_missing(db, "runs", "origin", "TEXT NULL CHECK (origin IN ('gui', 'cli'))"); !origin)
    return origin;

  // The version is only raised, so a database marked with a higher number keeps it. The steps
  // below do not read it, so one that fails after this point is tried again on the next run.
  if (*version < kSchemaVersion) {
    const std::string value = std::to_string(kSchemaVersion);
    if (auto set = db.exec("PRAGMA user_version = " + value); !set)
      return prefixed("pragma user_version=" + value, set.error());
  }

  // Has to precede the column steps on `sessions` below, whose columns a rebuild would not copy.
  if (auto sessions = migrate_sessions_shape(db); !sessions) return sessions;
  if (auto worktrees = create_if_missing(db, kWorktrees, "worktrees"); !worktrees) return worktrees;

  struct Added {
    const char* table;
    const char* column;
  };
  // Nullable without a default, so the columns can be added to tables that already hold rows.
  for (const Added& a : {Added{"runs", "model"}, Added{"runs", "card_id"}, Added{"sessions", "card_id"}})
    if (auto added = add_column_if_missing(db, a.table, a.column, "TEXT NULL"); !added) return added;

  if (auto phases = create_if_missing(db, kRunPhases, "run_phases"); !phases) return phases;
  if (auto added = add_column_if_missing(db, "sessions", "worktree_path", "TEXT NULL"); !added) return added;

  for (const Added& a : {Added{"sessions", "title"}, Added{"sessions", "conversation_id"}, Added{"sessions", "owner"},
                         Added{"runs", "owner"}})
    if (auto added = add_column_if_missing(db, a.table, a.column, "TEXT NULL"); !added) return added;

  for (const LaterIndex& index : kLaterIndexes) {
    // Read again for each index, so that the check sees the tables as the steps above left them.
    auto columns = table_columns(db, index.table);
    if (!columns) return columns.failure();
    if (columns->empty()) continue;
    if (auto created = db.exec(index.sql); !created)
      return prefixed(std::string("índice v5 em ") + index.table, created.error());
  }

  return create_if_missing(db, kAppState, "app_state");
}

}  // namespace korvane
