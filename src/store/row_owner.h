#pragma once
// The row owner: every `runs` and `sessions` row carries a digest of the identity of the user
// who was current when it was written, and readers show only the active owner's rows.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "store/store.h"
#include "util/result.h"

namespace korvane {

// The owner text of an identity: the identity trimmed of Unicode white space, lower-cased by
// the Unicode mapping, hashed with SHA-256, as 64 lower-case hexadecimal digits.
std::string normalise_owner(std::string_view identity);

// The active owner. With an identity: remembers it as `owner.lastValid`, hands it every row
// that has no owner yet, and answers it. Without one: the remembered owner, or none. Takes the
// store's lock itself, so callers must not hold it.
Result<std::optional<std::string>> resolve_active_owner(Store& store);

// Resolves the owner once on a detached background thread; an error goes to standard error.
void start_owner_resolution(std::shared_ptr<Store> store);

}  // namespace korvane
