#pragma once
// The store's schema and its migration: every table and index, created when missing, and any
// earlier database brought to the current shape by checks of the live schema.

#include <string>
#include <string_view>
#include <vector>

#include "store/sqlite.h"
#include "util/result.h"

namespace korvane {

inline constexpr int kSchemaVersion = 5;

struct ColumnInfo {
  std::string name;
  bool not_null = false;
};

// The columns of `table` in table order; an empty list when the table does not exist.
// Failure: "table_info({table}): {e}".
Result<std::vector<ColumnInfo>> table_columns(sqlite::Connection& db, std::string_view table);

// One pass of the migration sequence. Each step checks the live schema first, so a repeated
// pass changes nothing. Failure: the step's context prefix and the library's text.
Result<> migrate_schema(sqlite::Connection& db);

}  // namespace korvane
