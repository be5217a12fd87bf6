#pragma once
// The stand-in core (build/korvane-core) started through the real core link inside a command
// harness, in an isolated environment. Its received lines are logged (KORVANE_CORE_LOG) and a
// scenario file can replace its replies. Tests reach it through `core_request` and its `sim.*`
// controls and wait for the events it causes.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/command_harness.h"
#include "support/temp_env.h"

namespace korvane {
class SidecarState;
class LifecycleState;
class AutomationFeed;
class WorktreeExecutions;
}  // namespace korvane

namespace korvane::testing {

class StandInCore {
 public:
  // Registers the core link's states in a fresh harness. With `start`, starts the core.
  explicit StandInCore(bool start = true, std::optional<nlohmann::json> scenario = std::nullopt);
  ~StandInCore();  // shuts the core down like the program's exit

  CommandHarness& harness() { return *harness_; }
  TempEnv& env() { return env_; }
  std::shared_ptr<SidecarState> sidecar() const { return sidecar_; }
  std::shared_ptr<LifecycleState> lifecycle() const { return lifecycle_; }
  std::shared_ptr<AutomationFeed> feed() const { return feed_; }
  std::shared_ptr<WorktreeExecutions> executions() const { return executions_; }
  const std::filesystem::path& log_path() const { return log_path_; }

  void start();
  // core_request from window `label`; fails the test when it answers an error.
  void request(const nlohmann::json& payload, const std::string& label = "main");

  // The lines the core received so far (without their line feeds), byte for byte.
  std::vector<std::string> received_lines() const;
  // Waits until the core has received at least `count` lines.
  std::vector<std::string> wait_received(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(30));

  // Waits for the first recorded event matching `match`; none when the limit passes.
  std::optional<RecordedEvent> wait_event(const std::function<bool(const RecordedEvent&)>& match,
                                          std::chrono::milliseconds limit = std::chrono::seconds(30));
  // Waits for a `core://event` whose payload has this `type`.
  std::optional<RecordedEvent> wait_core_event(const std::string& type, std::chrono::milliseconds limit = std::chrono::seconds(30));
  // Waits until `condition` holds.
  bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(30));

 private:
  TempEnv env_;
  std::filesystem::path log_path_;
  std::unique_ptr<CommandHarness> harness_;
  std::shared_ptr<SidecarState> sidecar_;
  std::shared_ptr<LifecycleState> lifecycle_;
  std::shared_ptr<AutomationFeed> feed_;
  std::shared_ptr<WorktreeExecutions> executions_;
};

// A fresh project folder whose phases document (`.spec/init/project-phases.md`, the one a run
// builds when it names none) holds three phases, so the stand-in core builds a run in it.
std::filesystem::path make_project_with_phases(const std::string& prefix = "korvane-project-");

}  // namespace korvane::testing
