#pragma once
// The history of sessions: one `sessions` row per headless assistant session, inserted when it
// starts and rewritten by its id when its result or title arrives.

#include <cstdint>

#include "store/card_id.h"
#include "store/history_records.h"
#include "store/store.h"
#include "util/result.h"

namespace korvane {

// Without `id`: inserts a row owned by the conversation's first owner, else the active owner,
// with the resolved card; answers the new id. With `id`: rewrites that row, keeping its card,
// owner and conversation, and its worktree and title unless new ones are given; answers `id`.
Result<std::int64_t> record_session(Store& store, const SessionRecord& record,
                                    const WorktreeProjectLookup& worktree_project);

}  // namespace korvane
