/*
 * Wraps one SQLite connection and turns library errors into GoogleTest failures instead of
 * exceptions, so a test carries on after one. exec runs scripts, while queries pass through rows,
 * on which one and schema_dump are built. schema_dump writes the catalogue as text in a fixed
 * order.
 */
#include "support/raw_database.h"

#include <sstream>

#include <gtest/gtest.h>

namespace korvane::testing {

RawDatabase::RawDatabase(const std::filesystem::path& file) {
  // SQLite normally hands back a handle even when opening fails, which is why its message can be
  // read here and the destructor still closes it.
  if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << "sqlite3_open " << file << ": " << sqlite3_errmsg(db_);
  // Waits up to five seconds for another connection's lock before reporting the database as busy.
  sqlite3_busy_timeout(db_, 5000);
}

RawDatabase::~RawDatabase() { sqlite3_close_v2(db_); }

void RawDatabase::exec(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
    ADD_FAILURE() << "sqlite3_exec: " << (message ? message : "?") << "\n" << sql;
  // The message is allocated by SQLite and must go back to it; freeing null does nothing.
  sqlite3_free(message);
}

std::vector<std::vector<std::string>> RawDatabase::rows(const std::string& sql) {
  std::vector<std::vector<std::string>> out;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "prepare: " << sqlite3_errmsg(db_) << "\n" << sql;
    return out;
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      // The byte count keeps text with embedded zero bytes whole.
      row.push_back(text ? std::string(text, sqlite3_column_bytes(stmt, i)) : "NULL");
    }
    out.push_back(std::move(row));
  }
  // An error also ends the loop; the rows read before it are still returned.
  if (rc != SQLITE_DONE) ADD_FAILURE() << "step: " << sqlite3_errmsg(db_) << "\n" << sql;
  sqlite3_finalize(stmt);
  return out;
}

std::string RawDatabase::one(const std::string& sql) {
  auto all = rows(sql);
  // A null in the first column gives "NULL", so "" means no row or an empty text.
  return all.empty() || all[0].empty() ? "" : all[0][0];
}

std::string RawDatabase::schema_dump() {
  std::ostringstream out;
  // Descending type order puts tables before indexes.
  for (const auto& object : rows("SELECT type, name, tbl_name FROM sqlite_master "
                                 "WHERE name NOT LIKE 'sqlite_%' OR name LIKE 'sqlite_autoindex_%' ORDER BY type DESC, name")) {
    const std::string& type = object[0];
    const std::string& name = object[1];
    if (type == "table") {
      out << "table " << name << "\n";
      // A nullable INTEGER key `id` in first place, without a default, prints as "  0 id INTEGER
      // PK".
      for (const auto& c : rows("SELECT cid, name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('" + name + "')"))
        out << "  " << c[0] << " " << c[1] << " " << c[2] << (c[3] == "1" ? " NOT NULL" : "")
            << (c[4] == "NULL" ? "" : " DEFAULT " + c[4]) << (c[5] != "0" ? " PK" : "") << "\n";
    } else {
      out << type << " " << name << " ON " << object[2] << " (";
      // index_xinfo also lists columns that are stored but not part of the key, such as the rowid;
      // key = 1 drops them.
      const auto keys = rows("SELECT name, \"desc\" FROM pragma_index_xinfo('" + name + "') WHERE key = 1 ORDER BY seqno");
      for (std::size_t i = 0; i < keys.size(); ++i)
        out << (i ? ", " : "") << keys[i][0] << (keys[i][1] == "1" ? " DESC" : "");
      out << ")\n";
    }
  }
  return out.str();
}

}  // namespace korvane::testing
