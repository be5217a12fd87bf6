#pragma once
// Conversation files: the transcript of a conversation as one JSON-lines file per conversation
// id in the folder `conversations` of the data directory, only ever appended; a gap mark in
// `app_state` records that some events never reached the file. Only the active owner of a
// conversation's session rows may read or delete it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/store.h"
#include "util/result.h"

namespace korvane {

inline constexpr std::size_t kConversationRingSize = 5000;

struct ConversationTranscript {
  std::vector<nlohmann::json> items;  // oldest first, the most recent 5000 at most
  bool incomplete = false;
};

// The transcript of an owned conversation; nothing, not incomplete, for one the active owner
// does not own. A torn last line is ignored; a damaged line makes the transcript incomplete
// only when a complete line follows it.
Result<ConversationTranscript> read_conversation(Store& store, const std::filesystem::path& data_dir,
                                                 const std::string& id);

// Appends the items, one compact JSON line each, in one write after terminating a torn last
// line. A failed write, or `gap`, sets the conversation's gap mark (its first time is kept).
Result<> append_conversation(Store& store, const std::filesystem::path& data_dir, const std::string& id,
                             const nlohmann::json& items, bool gap);

// Deletes an owned conversation (file, mark, rows), or with no id the owned session row
// `row_id` that belongs to no conversation. Not owned: nothing is deleted, no failure.
Result<> delete_conversation(Store& store, const std::filesystem::path& data_dir,
                             const std::optional<std::string>& id, std::int64_t row_id);

}  // namespace korvane
