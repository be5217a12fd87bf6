#pragma once
// The history listing: every run and session of one project, or of all projects, that belong
// to the active owner, newest first.

#include <optional>
#include <string>

#include "store/store.h"
#include "util/result.h"

namespace korvane {

// The JSON text of an object with `runs` (RunRow) and `sessions` (SessionRow), both read under
// one hold of the lock; both empty, without reading, when there is no active owner. Stored JSON
// that does not parse reads as an empty object; any database failure fails the whole answer.
// Written straight as text: a large history would take several times longer built as a value.
Result<std::string> list_history(Store& store, const std::optional<std::string>& project);

// The listing's statements, with the parameters ?1 the project (NULL for every project), ?2 the
// row limit (-1: none) and ?3 the owner.
std::string runs_listing_sql(bool by_project);
std::string sessions_listing_sql(bool by_project);

}  // namespace korvane
