/*
 * Keeps one row per path in `projects`: a conflict on `path` turns a repeated opening into a new
 * time instead of a second row. Each function locks the connection and runs a single statement.
 */
#include "store/recent_projects.h"

namespace korvane {

Result<> projects_touch(Store& store, std::string_view path, std::int64_t unix_secs) {
  auto held = lock_connection(store);
  if (!held) return held.failure();
  // The given time replaces the stored one even when it is older.
  auto stmt = held->db().prepare(
      "INSERT INTO projects (path, last_opened_at) VALUES (?1, ?2) "
      "ON CONFLICT(path) DO UPDATE SET last_opened_at = excluded.last_opened_at");
  if (!stmt) return stmt.failure();
  return stmt->bind(1, path).bind(2, unix_secs).run();
}

Result<std::vector<RecentProject>> projects_recent(Store& store) {
  auto held = lock_connection(store);
  if (!held) return held.failure();
  auto stmt = held->db().prepare("SELECT path, last_opened_at FROM projects ORDER BY last_opened_at DESC, path ASC");
  if (!stmt) return stmt.failure();
  std::vector<RecentProject> projects;
  // Leaves only by a failed step or the end of the rows; a failure drops the rows gathered so far.
  for (;;) {
    auto row = stmt->step();
    if (!row) return row.failure();
    if (!*row) return projects;
    projects.push_back({stmt->text(0), stmt->int64(1)});
  }
}

Result<> projects_remove(Store& store, std::string_view path) {
  auto held = lock_connection(store);
  if (!held) return held.failure();
  auto stmt = held->db().prepare("DELETE FROM projects WHERE path = ?1");
  if (!stmt) return stmt.failure();
  return stmt->bind(1, path).run();
}

}  // namespace korvane
