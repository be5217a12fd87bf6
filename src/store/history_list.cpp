#include "store/history_list.h"

#include <nlohmann/json.hpp>

#include "store/column_json.h"
#include "store/row_owner.h"
#include "util/json_writer.h"

namespace korvane {
namespace {

constexpr const char* kRunColumns =
    "id, project_path, run_id, input, engine, options_json, started_at, ended_at, status, tokens_in, tokens_out, "
    "tokens_cache_read, tokens_cache_create, cost_usd, origin";
constexpr const char* kSessionColumns =
    "id, project_path, command, session_id, model, started_at, ended_at, cost_usd, tokens_json, engine, "
    "worktree_path, title, conversation_id";

// The owner is always known when a query runs, so it is compared with `=`, which lets SQLite
// search the owner index; the project filter is its own text so that the project index can
// serve it too.
std::string listing_filter(const char* table, bool by_project) {
  return std::string(" FROM ") + table + (by_project ? " WHERE project_path = ?1" : " WHERE ?1 IS NULL") +
         " AND owner = ?3";
}

std::string listing_query(const char* columns, const char* table, bool by_project) {
  return std::string("SELECT ") + columns + listing_filter(table, by_project) + " ORDER BY started_at DESC, id DESC LIMIT ?2";
}

// Rows written before the answer's room is planned from their size.
constexpr std::int64_t kSampleRows = 64;

// Plans the room of the answer's text once a few rows show their usual size. A large history
// would otherwise be copied at every doubling of the text, and every copy lands on fresh memory.
class RoomPlan {
 public:
  explicit RoomPlan(std::int64_t rows) : rows_left_(rows) {}

  void row_written(JsonWriter& out, std::size_t listing_start, std::int64_t listing_rows) {
    --rows_left_;
    if (listing_rows != kSampleRows || rows_left_ <= 0) return;
    const auto per_row = static_cast<std::int64_t>(out.text().size() - listing_start) / listing_rows;
    out.reserve(out.text().size() + static_cast<std::size_t>(rows_left_ * per_row * 5 / 4));
  }

 private:
  std::int64_t rows_left_;
};

// How many rows the listing of `table` over every project holds, for planning the answer's
// room: counted in the owner index alone. A project's listing is not counted: there the count
// would read every row of the owner a second time, and its answer is small.
Result<std::int64_t> count_rows(sqlite::Connection& db, const char* table, const std::optional<std::string>& project,
                                const std::string& owner) {
  if (project) return 0;
  auto stmt = db.prepare("SELECT count(*)" + listing_filter(table, false));
  if (!stmt) return stmt.failure();
  stmt->bind(1, project).bind(3, owner);
  auto row = stmt->step();
  if (!row) return row.failure();
  return *row ? stmt->int64(0) : 0;
}

// A stored JSON text as it stands when it parses, else an empty object.
void json_or_empty(JsonWriter& out, std::string_view stored) {
  out.raw(nlohmann::json::accept(stored) ? stored : std::string_view("{}"));
}

// A NULL in a column the row type requires fails the listing, as a type mismatch would.
Result<> require(const sqlite::Statement& stmt, std::initializer_list<int> columns) {
  for (int column : columns)
    if (stmt.is_null(column)) return Failure{"coluna " + std::to_string(column) + " nula onde um valor é exigido"};
  return {};
}

void run_row(JsonWriter& out, const sqlite::Statement& s) {
  out.begin_object();
  out.key("id").integer(s.int64(0));
  out.key("projectPath").string(s.text_view(1));
  out.key("runId").string(s.text_view(2));
  out.key("input").string(s.text_view(3));
  out.key("engine").string(s.text_view(4));
  json_or_empty(out.key("options"), s.text_view(5));
  out.key("startedAt").integer(s.int64(6));
  integer_or_null(out.key("endedAt"), s, 7);
  out.key("status").string(s.text_view(8));
  out.key("tokensIn").integer(s.int64(9));
  out.key("tokensOut").integer(s.int64(10));
  out.key("tokensCacheRead").integer(s.int64(11));
  out.key("tokensCacheCreate").integer(s.int64(12));
  out.key("costUsd").number(s.real(13));
  out.key("origin").string(s.is_null(14) ? std::string_view("unknown") : s.text_view(14));
  out.end_object();
}

void session_row(JsonWriter& out, const sqlite::Statement& s) {
  out.begin_object();
  out.key("id").integer(s.int64(0));
  out.key("projectPath").string(s.text_view(1));
  out.key("command").string(s.text_view(2));
  text_or_null(out.key("sessionId"), s, 3);
  text_or_null(out.key("model"), s, 4);
  out.key("startedAt").integer(s.int64(5));
  integer_or_null(out.key("endedAt"), s, 6);
  if (s.is_null(7)) out.key("costUsd").null();
  else out.key("costUsd").number(s.real(7));
  json_or_empty(out.key("tokens"), s.text_view(8));
  out.key("engine").string(s.text_view(9));
  text_or_null(out.key("worktreePath"), s, 10);
  text_or_null(out.key("title"), s, 11);
  text_or_null(out.key("conversationId"), s, 12);
  out.end_object();
}

// Writes the rows of `sql` as the array that follows the current key.
Result<> write_rows(JsonWriter& out, RoomPlan& room, sqlite::Connection& db, const std::string& sql,
                    const std::optional<std::string>& project, const std::string& owner,
                    std::initializer_list<int> required, void (*to_row)(JsonWriter&, const sqlite::Statement&)) {
  auto stmt = db.prepare(sql);
  if (!stmt) return stmt.failure();
  stmt->bind(1, project).bind(2, std::int64_t{-1}).bind(3, owner);
  out.begin_array();
  const std::size_t start = out.text().size();
  for (std::int64_t rows = 1;; ++rows) {
    auto row = stmt->step();
    if (!row) return row.failure();
    if (!*row) break;
    if (auto present = require(*stmt, required); !present) return present.failure();
    to_row(out, *stmt);
    room.row_written(out, start, rows);
  }
  out.end_array();
  return {};
}

}  // namespace

Result<std::string> list_history(Store& store, const std::optional<std::string>& project) {
  auto owner = resolve_active_owner(store);
  if (!owner) return owner.failure();
  if (!*owner) return std::string(R"({"runs":[],"sessions":[]})");

  auto held = lock_connection(store);
  if (!held) return held.failure();
  const bool by_project = project.has_value();
  auto run_count = count_rows(held->db(), "runs", project, **owner);
  if (!run_count) return run_count.failure();
  auto session_count = count_rows(held->db(), "sessions", project, **owner);
  if (!session_count) return session_count.failure();
  RoomPlan room(*run_count + *session_count);
  JsonWriter out;
  out.begin_object();
  auto runs = write_rows(out.key("runs"), room, held->db(), runs_listing_sql(by_project), project, **owner,
                         {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13}, run_row);
  if (!runs) return runs.failure();
  auto sessions = write_rows(out.key("sessions"), room, held->db(), sessions_listing_sql(by_project), project, **owner,
                             {0, 1, 2, 5, 8, 9}, session_row);
  if (!sessions) return sessions.failure();
  out.end_object();
  return out.take();
}

std::string runs_listing_sql(bool by_project) { return listing_query(kRunColumns, "runs", by_project); }

std::string sessions_listing_sql(bool by_project) { return listing_query(kSessionColumns, "sessions", by_project); }

}  // namespace korvane
