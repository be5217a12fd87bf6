#include "store/history_list.h"

#include "store/row_owner.h"

namespace korvane {
namespace {

using nlohmann::ordered_json;

constexpr const char* kRunColumns =
    "id, project_path, run_id, input, engine, options_json, started_at, ended_at, status, tokens_in, tokens_out, "
    "tokens_cache_read, tokens_cache_create, cost_usd, origin";
constexpr const char* kSessionColumns =
    "id, project_path, command, session_id, model, started_at, ended_at, cost_usd, tokens_json, engine, "
    "worktree_path, title, conversation_id";

// The owner is always known when a query runs, so it is compared with `=`, which lets SQLite
// search the owner index; the project filter is its own text so that the project index can
// serve it too.
std::string listing_query(const char* columns, const char* table, bool by_project) {
  return std::string("SELECT ") + columns + " FROM " + table +
         (by_project ? " WHERE project_path = ?1" : " WHERE ?1 IS NULL") +
         " AND owner = ?3 ORDER BY started_at DESC, id DESC LIMIT ?2";
}

ordered_json parse_json_or_empty(const std::string& text) {
  auto parsed = ordered_json::parse(text, nullptr, false);
  return parsed.is_discarded() ? ordered_json::object() : parsed;
}

ordered_json opt(const std::optional<std::string>& text) { return text ? ordered_json(*text) : ordered_json(); }
ordered_json opt(const std::optional<std::int64_t>& n) { return n ? ordered_json(*n) : ordered_json(); }
ordered_json opt(const std::optional<double>& n) { return n ? ordered_json(*n) : ordered_json(); }

// A NULL in a column the row type requires fails the listing, as a type mismatch would.
Result<> require(const sqlite::Statement& stmt, std::initializer_list<int> columns) {
  for (int column : columns)
    if (stmt.is_null(column)) return Failure{"coluna " + std::to_string(column) + " nula onde um valor é exigido"};
  return {};
}

ordered_json run_row(const sqlite::Statement& s) {
  ordered_json row;
  row["id"] = s.int64(0);
  row["projectPath"] = s.text(1);
  row["runId"] = s.text(2);
  row["input"] = s.text(3);
  row["engine"] = s.text(4);
  row["options"] = parse_json_or_empty(s.text(5));
  row["startedAt"] = s.int64(6);
  row["endedAt"] = opt(s.opt_int64(7));
  row["status"] = s.text(8);
  row["tokensIn"] = s.int64(9);
  row["tokensOut"] = s.int64(10);
  row["tokensCacheRead"] = s.int64(11);
  row["tokensCacheCreate"] = s.int64(12);
  row["costUsd"] = s.real(13);
  row["origin"] = s.opt_text(14).value_or("unknown");
  return row;
}

ordered_json session_row(const sqlite::Statement& s) {
  ordered_json row;
  row["id"] = s.int64(0);
  row["projectPath"] = s.text(1);
  row["command"] = s.text(2);
  row["sessionId"] = opt(s.opt_text(3));
  row["model"] = opt(s.opt_text(4));
  row["startedAt"] = s.int64(5);
  row["endedAt"] = opt(s.opt_int64(6));
  row["costUsd"] = opt(s.opt_real(7));
  row["tokens"] = parse_json_or_empty(s.text(8));
  row["engine"] = s.text(9);
  row["worktreePath"] = opt(s.opt_text(10));
  row["title"] = opt(s.opt_text(11));
  row["conversationId"] = opt(s.opt_text(12));
  return row;
}

Result<ordered_json> read_rows(sqlite::Connection& db, const std::string& sql, const std::optional<std::string>& project,
                               const std::string& owner, std::initializer_list<int> required,
                               ordered_json (*to_row)(const sqlite::Statement&)) {
  auto stmt = db.prepare(sql);
  if (!stmt) return stmt.failure();
  stmt->bind(1, project).bind(2, std::int64_t{-1}).bind(3, owner);
  ordered_json rows = ordered_json::array();
  for (;;) {
    auto row = stmt->step();
    if (!row) return row.failure();
    if (!*row) return rows;
    if (auto present = require(*stmt, required); !present) return present.failure();
    rows.push_back(to_row(*stmt));
  }
}

}  // namespace

Result<ordered_json> list_history(Store& store, const std::optional<std::string>& project) {
  auto owner = resolve_active_owner(store);
  if (!owner) return owner.failure();
  ordered_json answer{{"runs", ordered_json::array()}, {"sessions", ordered_json::array()}};
  if (!*owner) return answer;

  auto held = lock_connection(store);
  if (!held) return held.failure();
  const bool by_project = project.has_value();
  auto runs = read_rows(held->db(), runs_listing_sql(by_project), project, **owner, {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13}, run_row);
  if (!runs) return runs.failure();
  auto sessions = read_rows(held->db(), sessions_listing_sql(by_project), project, **owner, {0, 1, 2, 5, 8, 9}, session_row);
  if (!sessions) return sessions.failure();
  answer["runs"] = std::move(*runs);
  answer["sessions"] = std::move(*sessions);
  return answer;
}

std::string runs_listing_sql(bool by_project) { return listing_query(kRunColumns, "runs", by_project); }

std::string sessions_listing_sql(bool by_project) { return listing_query(kSessionColumns, "sessions", by_project); }

}  // namespace korvane
