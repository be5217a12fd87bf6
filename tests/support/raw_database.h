#pragma once
// Direct access to a database file with SQLite's own API, for tests that set up or inspect a
// store without going through the code under test.

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

namespace korvane::testing {

class RawDatabase {
 public:
  explicit RawDatabase(const std::filesystem::path& file);
  ~RawDatabase();
  RawDatabase(const RawDatabase&) = delete;
  RawDatabase& operator=(const RawDatabase&) = delete;

  // Runs a script; fails the test with the library's text when it fails.
  void exec(const std::string& sql);
  // Every row of a query, each column as text ("NULL" for a null).
  std::vector<std::vector<std::string>> rows(const std::string& sql);
  // The first column of the first row ("" when there is none).
  std::string one(const std::string& sql);

  // The shape of the schema: every table and index (internal ones left out) by name, each
  // table's columns as `table_info` gives them, each index's key columns with their order.
  std::string schema_dump();

  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace korvane::testing
