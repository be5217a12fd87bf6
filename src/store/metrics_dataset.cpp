#include "store/metrics_dataset.h"

#include <algorithm>
#include <initializer_list>

#include "store/column_json.h"
#include "store/json_fields.h"
#include "store/row_owner.h"
#include "util/json_writer.h"
#include "util/white_space.h"

namespace korvane {
namespace {

// Maps a row recorded in a worktree folder to the worktree's main project; a main project's
// row finds no worktree and keeps its own path.
constexpr const char* kWorktreeJoin = " LEFT JOIN worktrees w ON w.path = t.project_path";

// The owner is always known when a statement runs, so it is compared with `=`: SQLite then
// searches the (owner, started_at) index for the period. The `IS NULL OR` form of the other
// filters lets one prepared text serve every combination.
constexpr const char* kFilter =
    " WHERE t.started_at BETWEEN ?1 AND ?2"
    "\n  AND (?3 IS NULL OR (t.project_path IN (SELECT ?3 UNION ALL SELECT path FROM worktrees WHERE project_path = ?3)"
    "\n    AND COALESCE(w.project_path, t.project_path) = ?3))"
    "\n  AND (?4 IS NULL OR t.engine = ?4)"
    "\n  AND (?5 IS NULL OR t.model = ?5)"
    "\n  AND t.owner = ?6";

// What a column must hold; a value of another type, or a NULL where none is allowed, fails
// the dataset instead of being read as something it is not.
enum class Holds { Integer, Text, Number, OptInteger, OptText, OptNumber };

Result<> check_row(const sqlite::Statement& row, std::initializer_list<Holds> columns) {
  int column = 0;
  for (Holds holds : columns) {
    const int type = row.type(column);
    const bool optional = holds == Holds::OptInteger || holds == Holds::OptText || holds == Holds::OptNumber;
    if (type == SQLITE_NULL) {
      if (!optional) return Failure{"coluna " + std::to_string(column) + " nula onde um valor é exigido"};
    } else {
      bool fits = false;
      switch (holds) {
        case Holds::Integer: case Holds::OptInteger: fits = type == SQLITE_INTEGER; break;
        case Holds::Text: case Holds::OptText: fits = type == SQLITE_TEXT; break;
        case Holds::Number: case Holds::OptNumber: fits = type == SQLITE_INTEGER || type == SQLITE_FLOAT; break;
      }
      if (!fits) return Failure{"coluna " + std::to_string(column) + " com tipo inesperado"};
    }
    ++column;
  }
  return {};
}

// A number, or null when NULL; `number` writes a value that is not finite as null too.
void number_or_null(JsonWriter& out, const sqlite::Statement& s, int column) {
  if (s.is_null(column)) out.null();
  else out.number(s.real(column));
}

Result<> run_row(JsonWriter& out, const sqlite::Statement& s) {
  using enum Holds;
  if (auto fits = check_row(s, {Integer, Text, Text, Text, OptText, OptText, Integer, OptInteger, Text, Integer, Integer,
                                Integer, Integer, Number});
      !fits)
    return fits;
  out.begin_object();
  out.key("id").integer(s.int64(0));
  out.key("project").string(s.text_view(1));
  out.key("runId").string(s.text_view(2));
  out.key("engine").string(s.text_view(3));
  text_or_null(out.key("model"), s, 4);
  text_or_null(out.key("cardId"), s, 5);
  out.key("startedAt").integer(s.int64(6));
  integer_or_null(out.key("endedAt"), s, 7);
  out.key("status").string(s.text_view(8));
  out.key("tokensIn").integer(s.int64(9));
  out.key("tokensOut").integer(s.int64(10));
  out.key("tokensCacheRead").integer(s.int64(11));
  out.key("tokensCacheCreate").integer(s.int64(12));
  out.key("costUsd").number(s.real(13));
  out.end_object();
  return {};
}

Result<> session_row(JsonWriter& out, const sqlite::Statement& s) {
  using enum Holds;
  if (auto fits = check_row(s, {Integer, Text, Text, Text, OptText, OptText, Integer, OptInteger, Text, OptNumber}); !fits)
    return fits;
  out.begin_object();
  out.key("id").integer(s.int64(0));
  out.key("project").string(s.text_view(1));
  out.key("command").string(s.text_view(2));
  out.key("engine").string(s.text_view(3));
  text_or_null(out.key("model"), s, 4);
  text_or_null(out.key("cardId"), s, 5);
  out.key("startedAt").integer(s.int64(6));
  integer_or_null(out.key("endedAt"), s, 7);
  const std::string_view tokens = s.text_view(8);
  out.key("tokens").raw(nlohmann::json::accept(tokens) ? tokens : std::string_view("{}"));
  number_or_null(out.key("costUsd"), s, 9);
  out.end_object();
  return {};
}

Result<> phase_row(JsonWriter& out, const sqlite::Statement& s) {
  using enum Holds;
  if (auto fits = check_row(s, {Integer, Integer, Text, Text, Integer, OptText, OptText}); !fits) return fits;
  out.begin_object();
  out.key("runRowId").integer(s.int64(0));
  out.key("num").integer(s.int64(1));
  out.key("title").string(s.text_view(2));
  out.key("status").string(s.text_view(3));
  out.key("attempt").integer(s.int64(4));
  text_or_null(out.key("model"), s, 5);
  text_or_null(out.key("effort"), s, 6);
  out.end_object();
  return {};
}

Result<> project_row(JsonWriter& out, const sqlite::Statement& s) {
  if (auto fits = check_row(s, {Holds::Text}); !fits) return fits;
  out.string(s.text_view(0));
  return {};
}

struct Filters {
  std::int64_t from, to;
  std::optional<std::string_view> project, engine, model;
};

// Writes every row of the prepared statement as the array that follows the current key; the
// first failure ends the writing (the caller drops the partial text).
Result<> write_rows(JsonWriter& out, sqlite::Statement& stmt, Result<> (*to_row)(JsonWriter&, const sqlite::Statement&)) {
  out.begin_array();
  for (;;) {
    auto row = stmt.step();
    if (!row) return row.failure();
    if (!*row) break;
    if (auto written = to_row(out, stmt); !written) return written;
  }
  out.end_array();
  return {};
}

Result<> write_filtered(JsonWriter& out, sqlite::Connection& db, const std::string& sql, const Filters& f,
                        const std::string& owner, Result<> (*to_row)(JsonWriter&, const sqlite::Statement&)) {
  auto stmt = db.prepare(sql);
  if (!stmt) return stmt.failure();
  stmt->bind(1, f.from).bind(2, f.to).bind(3, f.project).bind(4, f.engine).bind(5, f.model).bind(6, owner);
  return write_rows(out, *stmt, to_row);
}

// Generous sizes of a written row: the answer's text is reserved once from them. Room never
// written costs no memory, while a text that outgrows its room is copied whole into fresh memory.
constexpr std::size_t kRunBytes = 512;
constexpr std::size_t kSessionBytes = 512;
constexpr std::size_t kPhaseBytes = 256;
// The most room planned ahead: a larger answer grows as it is written rather than claiming
// gigabytes of address space on a count.
constexpr std::size_t kMostRoom = std::size_t{1} << 30;

// Counts that no filter of the period can exceed, read from the indexes alone: the owner's
// runs, sessions and run phases of the period (?1 the owner, ?2 from, ?3 to).
constexpr const char* kRowBounds =
    "SELECT (SELECT COUNT(*) FROM runs WHERE owner = ?1 AND started_at BETWEEN ?2 AND ?3),"
    "\n  (SELECT COUNT(*) FROM sessions WHERE owner = ?1 AND started_at BETWEEN ?2 AND ?3),"
    "\n  (SELECT COUNT(*) FROM run_phases WHERE run_row_id IN"
    " (SELECT id FROM runs WHERE owner = ?1 AND started_at BETWEEN ?2 AND ?3))";

// Room for the answer: the bounds of its rows at their generous sizes. A project's answer is not
// planned: the bounds would count every project's rows, and its own answer is small.
Result<std::size_t> answer_room(sqlite::Connection& db, const Filters& f, const std::string& owner) {
  if (f.project) return std::size_t{0};
  auto bounds = db.prepare(kRowBounds);
  if (!bounds) return bounds.failure();
  bounds->bind(1, owner).bind(2, f.from).bind(3, f.to);
  auto row = bounds->step();
  if (!row) return row.failure();
  if (!*row) return std::size_t{0};
  const auto count = [&](int column) {
    return static_cast<std::size_t>(std::max<std::int64_t>(0, bounds->int64(column)));
  };
  return std::min(kMostRoom, count(0) * kRunBytes + count(1) * kSessionBytes + count(2) * kPhaseBytes);
}

// A filter trimmed of white space; blank counts as absent.
std::optional<std::string_view> filter_value(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  const std::string_view trimmed = trim_white_space(*value);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

}  // namespace

void from_json(const nlohmann::json& value, MetricsQuery& query) {
  fields::read_members(value, "MetricsQuery",
                       {{"project", query.project}, {"from", query.from}, {"to", query.to}, {"engine", query.engine},
                        {"model", query.model}});
}

Result<std::string> metrics_dataset(Store& store, const MetricsQuery& query) {
  auto owner = resolve_active_owner(store);
  if (!owner) return owner.failure();
  if (query.from > query.to)
    return Failure{"invalid_range: período inválido (início " + std::to_string(query.from) + " depois do fim " +
                   std::to_string(query.to) + ")"};
  if (!*owner) return std::string(R"({"runs":[],"sessions":[],"phases":[],"projects":[]})");

  const Filters filters{query.from, query.to, filter_value(query.project), filter_value(query.engine),
                        filter_value(query.model)};
  auto held = lock_connection(store);
  if (!held) return held.failure();
  sqlite::Connection& db = held->db();
  auto room = answer_room(db, filters, **owner);
  if (!room) return room.failure();
  JsonWriter out;
  out.reserve(*room);
  out.begin_object();
  if (auto runs = write_filtered(out.key("runs"), db, metrics_runs_sql(), filters, **owner, run_row); !runs)
    return runs.failure();
  if (auto sessions = write_filtered(out.key("sessions"), db, metrics_sessions_sql(), filters, **owner, session_row);
      !sessions)
    return sessions.failure();
  if (auto phases = write_filtered(out.key("phases"), db, metrics_phases_sql(), filters, **owner, phase_row); !phases)
    return phases.failure();
  auto projects = db.prepare(metrics_projects_sql());
  if (!projects) return projects.failure();
  projects->bind(1, **owner);
  if (auto written = write_rows(out.key("projects"), *projects, project_row); !written) return written.failure();
  out.end_object();
  return out.take();
}

std::string metrics_runs_sql() {
  return std::string(
             "SELECT t.id, COALESCE(w.project_path, t.project_path), t.run_id, t.engine, t.model, t.card_id, "
             "t.started_at, t.ended_at, t.status, t.tokens_in, t.tokens_out, t.tokens_cache_read, "
             "t.tokens_cache_create, t.cost_usd\nFROM runs t") +
         kWorktreeJoin + kFilter + "\nORDER BY t.started_at, t.id";
}

std::string metrics_sessions_sql() {
  return std::string(
             "SELECT t.id, COALESCE(w.project_path, t.project_path), t.command, t.engine, t.model, t.card_id, "
             "t.started_at, t.ended_at, t.tokens_json, t.cost_usd\nFROM sessions t") +
         kWorktreeJoin + kFilter + "\nORDER BY t.started_at, t.id";
}

std::string metrics_phases_sql() {
  return std::string(
             "SELECT run_row_id, num, title, status, attempt, model, effort FROM run_phases\n"
             "WHERE run_row_id IN (SELECT t.id FROM runs t") +
         kWorktreeJoin + kFilter + ")\nORDER BY run_row_id, num";
}

std::string metrics_projects_sql() {
  return "SELECT DISTINCT COALESCE(w.project_path, t.project_path) AS p\n"
         "FROM (SELECT project_path FROM runs WHERE owner = ?1\n"
         "  UNION SELECT project_path FROM sessions WHERE owner = ?1) t\n"
         "LEFT JOIN worktrees w ON w.path = t.project_path\n"
         "ORDER BY p";
}

}  // namespace korvane
