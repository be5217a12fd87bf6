/*
 * Writes one column of the current row as JSON, testing for NULL first because SQLite reads a NULL
 * integer as 0.
 */
#include "store/column_json.h"

namespace korvane {

void text_or_null(JsonWriter& out, const sqlite::Statement& s, int column) {
  if (s.is_null(column)) out.null();
  else out.string(s.text_view(column));
}

void integer_or_null(JsonWriter& out, const sqlite::Statement& s, int column) {
  if (s.is_null(column)) out.null();
  else out.integer(s.int64(column));
}

}  // namespace korvane
