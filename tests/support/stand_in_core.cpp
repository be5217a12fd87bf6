/*
 * Sets up an isolated environment, registers the core link's four states in a command harness and
 * drives a core process through them. Requests go in through core_request; their effects are read
 * from two places, the log of lines the core received and the events the harness recorded. The
 * wait methods poll one of these until it shows what is wanted or the limit passes.
 */
#include "support/stand_in_core.h"

#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "lifecycle/lifecycle_state.h"
#include "sidecar/core_process.h"
#include "sidecar/sidecar_state.h"
#include "support/eventually.h"
#include "trello/automation_feed.h"
#include "worktree/worktree_executions.h"

namespace korvane::testing {

StandInCore::StandInCore(bool start_now, std::optional<nlohmann::json> scenario) {
  log_path_ = env_.root() / "core-received.log";
  // The variables are set before the harness, the states and the core exist, so a core started
  // from here can inherit them.
  env_.set("KORVANE_CORE_LOG", log_path_.string());
  if (scenario) {
    auto scenario_path = env_.root() / "scenario.json";
    // The temporary stream closes at the end of the statement, so the scenario is completely
    // written before the core starts.
    std::ofstream(scenario_path) << scenario->dump();
    env_.set("KORVANE_CORE_SCENARIO", scenario_path.string());
  } else {
    env_.set("KORVANE_CORE_SCENARIO", std::nullopt);
  }
  env_.set("KORVANE_HARNESS_ROOT", (env_.root() / "harness").string());
  harness_ = std::make_unique<CommandHarness>();
  sidecar_ = std::make_shared<SidecarState>((env_.root() / "harness").string(), env_.data_dir().string());
  sidecar_->core_executable = std::string(KORVANE_BUILD_DIR) + "/korvane-core";
  lifecycle_ = std::make_shared<LifecycleState>();
  feed_ = std::make_shared<AutomationFeed>();
  executions_ = std::make_shared<WorktreeExecutions>();
  harness_->add_state(sidecar_);
  harness_->add_state(lifecycle_);
  harness_->add_state(feed_);
  harness_->add_state(executions_);
  if (start_now) start();
}

StandInCore::~StandInCore() {
  // The core has to be shut down before the harness goes, since the harness waits for a reader
  // that finishes when the core ends.
  shutdown_core(*sidecar_);
  harness_.reset();  // waits for the reader to see the core end
}

void StandInCore::start() {
  auto error = spawn_core(harness_->app(), sidecar_);
  // A fatal assertion returns only from start(). Called from the constructor, it records the
  // failure and the object is still completed, so the test body goes on.
  ASSERT_FALSE(error.has_value()) << *error;
}

void StandInCore::request(const nlohmann::json& payload, const std::string& label) {
  Answer answer = harness_->call("core_request", {{"payload", payload}}, label);
  EXPECT_TRUE(answer.ok()) << "core_request " << payload.dump() << ": " << answer.data;
}

std::vector<std::string> StandInCore::received_lines() const {
  // Lines are split at line feeds alone, and binary mode leaves any carriage return in them. A
  // last line without its line feed counts too.
  std::ifstream file(log_path_, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(file, line)) lines.push_back(line);
  return lines;
}

std::vector<std::string> StandInCore::wait_received(std::size_t count, std::chrono::milliseconds limit) {
  wait_until([&] { return received_lines().size() >= count; }, limit);
  // The log is read again after the wait, so there may be more lines than `count`, or fewer when
  // the limit passed. Callers should check the size before indexing.
  return received_lines();
}

bool StandInCore::wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  return eventually(condition, limit);
}

std::optional<RecordedEvent> StandInCore::wait_event(const std::function<bool(const RecordedEvent&)>& match,
                                                     std::chrono::milliseconds limit) {
  std::optional<RecordedEvent> found;
  wait_until([&] {
    // Each poll starts over from the first recorded event, so one recorded before the call matches
    // too, and repeating the same wait can return the same event again.
    for (const auto& event : harness_->events()) {
      if (match(event)) {
        found = event;
        return true;
      }
    }
    return false;
  }, limit);
  return found;
}

std::optional<RecordedEvent> StandInCore::wait_core_event(const std::string& type, std::chrono::milliseconds limit) {
  return wait_event([&](const RecordedEvent& event) {
    // value() throws on JSON that is not an object, so that check comes first. A payload without a
    // `type` reads as "".
    return event.name == "core://event" && event.payload.is_object() && event.payload.value("type", "") == type;
  }, limit);
}

std::filesystem::path make_project_with_phases(const std::string& prefix) {
  const std::filesystem::path project = make_temp_dir(prefix);
  const std::filesystem::path document = project / ".spec" / "init" / "project-phases.md";
  // Opening the stream creates the file but not its folders.
  std::filesystem::create_directories(document.parent_path());
  std::ofstream(document) << "# Projeto\n\n## Phase 1: Base\n- [ ] a\n\n## Phase 2: Telas\n- [ ] b\n\n## Phase 3: Entrega\n- [ ] c\n";
  return project;
}

}  // namespace korvane::testing
