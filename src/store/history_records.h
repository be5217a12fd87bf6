#pragma once
// The history records the interface sends: a run when it starts, its completion, and a
// session's row. JSON keys are camelCase, times whole Unix seconds, costs US dollars.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvane {

// A run as it starts (`history_record_run`).
struct RunRecord {
  std::string project_path;
  std::string run_id;
  std::string input;
  std::string engine;
  nlohmann::json options = nlohmann::json::object();
  std::optional<std::int64_t> started_at;
  std::optional<std::string> card_id;
  std::optional<std::string> origin;  // read but never stored: a recorded run's origin is `gui`
};

// One phase of a run's completion.
struct PhaseInput {
  std::int64_t num = 0;
  std::string title;
  std::string status;
  std::int64_t attempt = 0;
  std::string model;
  std::string effort;
};

// A run's completion (`history_update_run`): every member may be absent, which keeps the
// stored value.
struct RunUpdate {
  std::optional<std::string> status;
  std::optional<std::int64_t> ended_at;
  std::optional<std::int64_t> tokens_in;
  std::optional<std::int64_t> tokens_out;
  std::optional<std::int64_t> tokens_cache_read;
  std::optional<std::int64_t> tokens_cache_create;
  std::optional<double> cost_usd;
  std::optional<std::vector<PhaseInput>> phases;
  std::optional<std::string> model;
};

// A session's row (`history_record_session`): without `id` a new row, with it that row.
struct SessionRecord {
  std::optional<std::int64_t> id;
  std::string project_path;
  std::string command;
  std::optional<std::string> session_id;
  std::optional<std::string> model;
  std::optional<std::int64_t> started_at;
  std::optional<std::int64_t> ended_at;
  std::optional<double> cost_usd;
  nlohmann::json tokens = nlohmann::json::object();
  std::string engine = "claude";
  std::optional<std::string> card_id;
  std::optional<std::string> worktree_path;
  std::optional<std::string> title;
  std::optional<std::string> conversation_id;
};

// A JSON value as its compact text, as the history columns keep it.
std::string json_to_text(const nlohmann::json& value);

void from_json(const nlohmann::json& value, RunRecord& record);
void from_json(const nlohmann::json& value, PhaseInput& phase);
void from_json(const nlohmann::json& value, RunUpdate& update);
void from_json(const nlohmann::json& value, SessionRecord& record);

}  // namespace korvane
