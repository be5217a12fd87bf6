#include "store/history_records.h"

#include "store/json_fields.h"

namespace korvane {

using nlohmann::json;

std::string json_to_text(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

void from_json(const json& value, RunRecord& record) {
  fields::require_object(value, "RunRecord");
  record.project_path = fields::text(value, "projectPath");
  record.run_id = fields::text(value, "runId");
  record.input = fields::text(value, "input");
  record.engine = fields::text(value, "engine");
  record.options = fields::value_or(value, "options", json::object());
  record.started_at = fields::opt_int64(value, "startedAt");
  record.card_id = fields::opt_text(value, "cardId");
  record.origin = fields::opt_text(value, "origin");
}

void from_json(const json& value, PhaseInput& phase) {
  fields::require_object(value, "PhaseInput");
  phase.num = fields::int64(value, "num");
  phase.title = fields::text_or(value, "title", "");
  phase.status = fields::text_or(value, "status", "");
  phase.attempt = fields::int64_or(value, "attempt", 0);
  phase.model = fields::text_or(value, "model", "");
  phase.effort = fields::text_or(value, "effort", "");
}

void from_json(const json& value, RunUpdate& update) {
  fields::require_object(value, "RunUpdate");
  update.status = fields::opt_text(value, "status");
  update.ended_at = fields::opt_int64(value, "endedAt");
  update.tokens_in = fields::opt_int64(value, "tokensIn");
  update.tokens_out = fields::opt_int64(value, "tokensOut");
  update.tokens_cache_read = fields::opt_int64(value, "tokensCacheRead");
  update.tokens_cache_create = fields::opt_int64(value, "tokensCacheCreate");
  update.cost_usd = fields::opt_number(value, "costUsd");
  update.model = fields::opt_text(value, "model");
  if (const json* phases = fields::opt_array(value, "phases")) update.phases = phases->get<std::vector<PhaseInput>>();
}

void from_json(const json& value, SessionRecord& record) {
  fields::require_object(value, "SessionRecord");
  record.id = fields::opt_int64(value, "id");
  record.project_path = fields::text(value, "projectPath");
  record.command = fields::text(value, "command");
  record.session_id = fields::opt_text(value, "sessionId");
  record.model = fields::opt_text(value, "model");
  record.started_at = fields::opt_int64(value, "startedAt");
  record.ended_at = fields::opt_int64(value, "endedAt");
  record.cost_usd = fields::opt_number(value, "costUsd");
  record.tokens = fields::value_or(value, "tokens", json::object());
  record.engine = fields::text_or(value, "engine", "claude");
  record.card_id = fields::opt_text(value, "cardId");
  record.worktree_path = fields::opt_text(value, "worktreePath");
  record.title = fields::opt_text(value, "title");
  record.conversation_id = fields::opt_text(value, "conversationId");
}

}  // namespace korvane
