/*
 * Turns the interface's JSON into history records, and JSON values into text. Each from_json hands
 * read_members a table pairing a key with a reference to the field it fills; the field's type, or
 * keep_if_absent, decides what absence and null do. A default set in a struct is therefore what a
 * left-out member leaves behind.
 */
#include "store/history_records.h"

#include "store/json_fields.h"

namespace korvane {

using nlohmann::json;

// Invalid UTF-8 is written as U+FFFD, where dump's default handler would throw; the indent of -1
// keeps the text on one line.
std::string json_to_text(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

using fields::Member;

void from_json(const json& value, RunRecord& record) {
  fields::read_members(value, "RunRecord",
                       {{"projectPath", record.project_path}, {"runId", record.run_id}, {"input", record.input},
                        {"engine", record.engine}, {"options", record.options}, {"startedAt", record.started_at},
                        {"cardId", record.card_id}, {"origin", record.origin}});
}

// Used for each element when `phases` is read as a vector. Only `num` is required: {"num":2} gives
// attempt 0 and empty texts, while a null title throws.
void from_json(const json& value, PhaseInput& phase) {
  fields::read_members(value, "PhaseInput",
                       {{"num", phase.num}, Member::keep_if_absent("title", phase.title),
                        Member::keep_if_absent("status", phase.status), Member::keep_if_absent("attempt", phase.attempt),
                        Member::keep_if_absent("model", phase.model), Member::keep_if_absent("effort", phase.effort)});
}

// An empty `phases` array still sets the optional, so it stays distinct from an absent or null
// one.
void from_json(const json& value, RunUpdate& update) {
  fields::read_members(value, "RunUpdate",
                       {{"status", update.status}, {"endedAt", update.ended_at}, {"tokensIn", update.tokens_in},
                        {"tokensOut", update.tokens_out}, {"tokensCacheRead", update.tokens_cache_read},
                        {"tokensCacheCreate", update.tokens_cache_create}, {"costUsd", update.cost_usd},
                        {"model", update.model}, {"phases", update.phases}});
}

// Without `engine` the record stays at "claude", but a null there throws.
void from_json(const json& value, SessionRecord& record) {
  fields::read_members(value, "SessionRecord",
                       {{"id", record.id}, {"projectPath", record.project_path}, {"command", record.command},
                        {"sessionId", record.session_id}, {"model", record.model}, {"startedAt", record.started_at},
                        {"endedAt", record.ended_at}, {"costUsd", record.cost_usd}, {"tokens", record.tokens},
                        Member::keep_if_absent("engine", record.engine), {"cardId", record.card_id},
                        {"worktreePath", record.worktree_path}, {"title", record.title},
                        {"conversationId", record.conversation_id}});
}

}  // namespace korvane
