// A session and a run end to end: the interface's requests through `core_request`, the stand-in
// core's simulation, and the backend's books while they run.
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "lifecycle/lifecycle_state.h"
#include "sidecar/lock_info.h"
#include "sidecar/run_lock.h"
#include "sidecar/sidecar_state.h"
#include "support/stand_in_core.h"

namespace korvane::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The session stops at `ask.user` until the answer arrives, so the test can look at the books
// while a question is open and again after the result.
TEST(CoreEndToEnd, APlanningSessionAsksThenWritesItsDocuments) {
  StandInCore core;
  const fs::path project = make_temp_dir("korvane-project-");
  // The args text is what the checks below rest on: "Login por email" becomes the slug
  // `login-por-email`, which also names the feature folder that holds the three documents.
  core.request({{"type", "session.start"}, {"sessionId", "s1"}, {"project", project.string()}, {"command", "planning"},
                {"engine", "codex"}, {"enginePath", ""}, {"pathEnv", ""}, {"args", "Login por email"}});
  auto ask = core.wait_core_event("ask.user");
  ASSERT_TRUE(ask);
  EXPECT_EQ(ask->payload["sessionId"], "s1");
  // Read while the question is unanswered: a session that waits for the user still counts as an
  // active execution.
  EXPECT_EQ(list_active_executions(*core.lifecycle()).size(), 1u);
  core.request({{"type", "session.answer"}, {"sessionId", "s1"}, {"project", project.string()},
                {"request_id", ask->payload["request_id"]}, {"answers", json::array()}});
  auto artifacts = core.wait_core_event("command.artifacts");
  ASSERT_TRUE(artifacts);
  EXPECT_EQ(artifacts->payload["slug"], "login-por-email");
  for (const char* name : {"SPEC.md", "PLAN.md", "PHASES.md"})
    EXPECT_TRUE(fs::exists(project / ".spec/features/login-por-email" / name)) << name;
  auto result = core.wait_core_event("session.result");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->payload["is_error"], false);
  EXPECT_TRUE(result->payload["usage"].contains("input_tokens"));
  // There is no wait here, so the execution must already be off the books when `session.result`
  // becomes visible. Removing it after the event is sent would make this check fail at times.
  EXPECT_TRUE(list_active_executions(*core.lifecycle()).empty());
  fs::remove_all(project);
}

TEST(CoreEndToEnd, ARunHoldsTheProjectLockFromStartToFinish) {
  StandInCore core;
  const fs::path project = make_project_with_phases();
  // The path follows from the data directory and the project, so the test can read the lock record
  // straight from disk beside asking the backend for it.
  const std::string record = run_lock_path(core.sidecar()->data_dir, project.string());
  // The delay is set before `run.start` because the reads of the record further down need a run
  // that is still going.
  core.request({{"type", "sim.mode"}, {"delayMs", 40}});
  core.request({{"type", "run.start"}, {"project", project.string()}, {"options", {{"engine", "codex"}, {"maxCycles", 3}}}, {"pathEnv", ""}});
  auto started = core.wait_core_event("run.started");
  ASSERT_TRUE(started);
  // `run.started` does not promise a complete record: `pgid` is optional, so the test polls until
  // the record exists and has it. The predicate also copes with a record that cannot be read yet.
  ASSERT_TRUE(core.wait_until([&] {
    auto info = read_lock_info(record);
    return info && info->pgid.has_value();
  }));
  auto info = read_lock_info(record);
  // The backend runs inside the test program, so the holder's pid in the record is the test's own
  // and not the core's.
  EXPECT_EQ(info->pid, getpid());
  EXPECT_EQ(info->origin, "gui");
  EXPECT_EQ(info->run_id, started->payload["run"]);
  // The record holds the resolved path while the request sent the path as it was made. The two
  // differ when the temporary directory lies behind a symbolic link.
  EXPECT_EQ(info->workdir, fs::canonical(project).string());

  // The spaces around the project are deliberate: the command has to trim them before it looks for
  // the record, or it would find no lock.
  Answer view = core.harness().call("run_lock_get", {{"project", "  " + project.string() + " "}});
  EXPECT_EQ(view.json()["origin"], "gui");
  EXPECT_EQ(view.json()["runId"], started->payload["run"]);

  auto finished = core.wait_core_event("run.finished");
  ASSERT_TRUE(finished);
  EXPECT_EQ(finished->payload["status"], "finished");
  // The removal of the record is polled for because it may come a little after `run.finished`.
  EXPECT_TRUE(core.wait_until([&] { return !fs::exists(record); }));
  // Without a lock the command succeeds and answers JSON null, so the raw text is compared.
  EXPECT_EQ(core.harness().call("run_lock_get", {{"project", project.string()}}).data, "null");
  fs::remove_all(project);
}

TEST(CoreEndToEnd, ARunWithoutItsPhasesDocumentIsBlockedWithTheReasonAndBuildsNothing) {
  struct Case {
    const char* name;
    json options;
    std::string document;
  };
  // The project directory is created empty, so neither document exists. The first case sends no
  // `doc` and must be told of the default path; the second must be told of the path it named.
  const std::vector<Case> cases{
      {"the project's phases, named by default", json::object(), ".spec/init/project-phases.md"},
      {"a feature's phases, named", {{"doc", ".spec/features/login/PHASES.md"}}, ".spec/features/login/PHASES.md"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own core, since the scan of events and the last received line below would
    // otherwise pick up what the previous case left.
    StandInCore core;
    const fs::path project = make_temp_dir("korvane-project-");
    const std::string record = run_lock_path(core.sidecar()->data_dir, project.string());
    core.request({{"type", "run.start"}, {"project", project.string()}, {"options", c.options}, {"pathEnv", ""}});
    auto blocked = core.wait_core_event("run.blocked", std::chrono::seconds(10));
    ASSERT_TRUE(blocked);
    // The whole payload is compared, so an extra field fails as well as a wrong reason.
    EXPECT_EQ(blocked->payload, json({{"type", "run.blocked"}, {"project", project.string()}, {"reason", "o documento de fases " + c.document + " não existe"}}));
    EXPECT_TRUE(core.wait_until([&] { return !fs::exists(record); })) << "the lock the refused run took is released";
    // This request serves as a marker. Once it is the last line the core has received, the
    // requests before it have been dealt with and the scan for `run.` events does not come too
    // early.
    core.request({{"type", "init.unwatch"}});
    ASSERT_TRUE(core.wait_until([&] { return core.received_lines().back() == "{\"type\":\"init.unwatch\"}"; }));
    for (const auto& event : core.harness().events()) {
      // `value` throws on JSON that is not an object, so other payloads are given an empty type,
      // which passes the check below.
      const std::string type = event.payload.is_object() ? event.payload.value("type", "") : "";
      // Types outside the `run.` prefix pass, and within it `run.blocked` alone does; a
      // `run.started` would fail here.
      EXPECT_TRUE(type.rfind("run.", 0) != 0 || type == "run.blocked") << "no run began: " << event.payload.dump();
    }
    EXPECT_FALSE(fs::exists(project / ".phases")) << "nothing was built or logged";
    fs::remove_all(project);
  }
}

TEST(CoreEndToEnd, ASecondRunOfTheSameProjectIsBlockedForItsWindowOnly) {
  StandInCore core;
  const fs::path project = make_project_with_phases();
  // The first run must still hold the lock when the second request comes, hence a longer delay
  // than in the test above.
  core.request({{"type", "sim.mode"}, {"delayMs", 200}});
  json start{{"type", "run.start"}, {"project", project.string()}, {"options", {{"engine", "codex"}}}, {"pathEnv", ""}};
  core.request(start);
  ASSERT_TRUE(core.wait_core_event("run.started"));
  // Three lines are expected by now: `core.init`, `sim.mode` and `run.start`. Their count is the
  // base for showing later that the marker is the next line to arrive.
  const auto lines_before = core.wait_received(3).size();
  // The first run's events are dropped so that the one event counted below can come from nothing
  // but the refusal. It is read without a wait, so it must be recorded before the call returns.
  core.harness().clear_events();
  Answer answer = core.harness().call("core_request", {{"payload", start}}, "main");
  // A refused start is not a command error: the call answers null and the reason travels as a
  // `run.blocked` event.
  EXPECT_EQ(answer.data, "null");
  auto events = core.harness().events();
  ASSERT_EQ(events.size(), 1u);
  // The event carries the label of the window that made the call, so other windows do not show a
  // refusal they did not cause.
  EXPECT_EQ(events[0].label, "main");
  EXPECT_EQ(events[0].payload["type"], "run.blocked");
  EXPECT_EQ(events[0].payload["project"], project.string());
  EXPECT_NE(events[0].payload["reason"].get<std::string>().find("(sim-run-"), std::string::npos);
  // If the refused `run.start` had been passed on, it would be the line after `lines_before`,
  // ahead of this marker, and the last line would not match.
  core.request({{"type", "init.unwatch"}});
  auto lines = core.wait_received(lines_before + 1);
  EXPECT_EQ(lines.back(), "{\"type\":\"init.unwatch\"}") << "the refused run.start never reached the core";
  fs::remove_all(project);
}

}  // namespace
}  // namespace korvane::testing
