#pragma once
// Writing a result column as JSON: its value, or null when the column is NULL.

#include "store/sqlite.h"
#include "util/json_writer.h"

namespace korvane {

void text_or_null(JsonWriter& out, const sqlite::Statement& s, int column);
void integer_or_null(JsonWriter& out, const sqlite::Statement& s, int column);

}  // namespace korvane
