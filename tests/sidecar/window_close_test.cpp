// Closing a window while the core works for it.
#include <filesystem>

#include <gtest/gtest.h>

#include "lifecycle/lifecycle_state.h"
#include "lifecycle/window_close.h"
#include "sidecar/core_events.h"
#include "support/stand_in_core.h"
#include "support/temp_store.h"
#include "worktree/worktree_executions.h"
#include "worktree/worktree_records.h"

namespace korvane::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// With no tracked execution and no unsaved mark the handler returns true, which lets the close go
// on, and it emits nothing for the interface to answer.
TEST(WindowClose, AWindowWithoutWorkClosesAtOnce) {
  StandInCore core(false);
  EXPECT_TRUE(close_request_handler(core.harness().app(), "main"));
  EXPECT_TRUE(core.harness().events().empty());
  EXPECT_EQ(core.harness().call("app_active_processes").data, "[]");
}

// The run line is fed before the session line, yet the payload lists the session first, so the
// order comes from the kind of work and not from its arrival.
TEST(WindowClose, AWindowWithWorkAsksFirstListingSessionsBeforeRuns) {
  StandInCore core(false);
  handle_core_line(core.harness().app(), R"({"type":"run.started","project":"/p","run":"r1"})");
  handle_core_line(core.harness().app(), R"({"type":"session.started","project":"/p","sessionId":"s1","command":"chat"})");
  // Drops whatever the two core lines emitted, so that the count of one below covers just the
  // question about closing.
  core.harness().clear_events();
  EXPECT_FALSE(close_request_handler(core.harness().app(), "main"));
  auto events = core.harness().events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "app://close-requested");
  EXPECT_EQ(events[0].label, "main");
  EXPECT_EQ(events[0].payload.dump(),
            R"({"active":[{"kind":"sessão","label":"/chat em /p"},{"kind":"run","label":"vizorurur.ir (run r1) em /p"}]})");

  core.harness().call("app_close_cancel");
  EXPECT_FALSE(close_request_handler(core.harness().app(), "main")) << "a cancelled close asks again";
}

// The unsaved mark belongs to one window: the call marks "main", so "other" still closes at once.
// The payload carries the `unsaved` key here, while the question about running work above has
// none, and the texts are compared whole.
TEST(WindowClose, AWindowWithUnsavedFilesAsksFirstUntilItSaysItHasNone) {
  StandInCore core(false);
  core.harness().call("app_set_unsaved_files", {{"unsaved", true}});
  core.harness().clear_events();
  EXPECT_FALSE(close_request_handler(core.harness().app(), "main"));
  auto events = core.harness().events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload.dump(), R"({"active":[],"unsaved":true})");
  EXPECT_TRUE(close_request_handler(core.harness().app(), "other")) << "only the window that said so";

  core.harness().call("app_set_unsaved_files", {{"unsaved", false}});
  EXPECT_TRUE(close_request_handler(core.harness().app(), "main"));
}

// Four executions give three lines: a and b share project /p and session s1 and collapse into one,
// c is a run and is named by its project alone, and d is a session without an id, so its line has
// no sessionId. The comparison is on text, so key order counts.
TEST(WindowClose, CancelLinesAreDistinctAndShaped) {
  std::vector<ActiveExecution> executions = {{"a", "/p", "s1", "sessão"}, {"b", "/p", "s1", "sessão"},
                                             {"c", "/p", std::nullopt, "run"}, {"d", "/q", std::nullopt, "sessão"}};
  EXPECT_EQ(window_cancel_lines(executions),
            (std::vector<std::string>{R"({"project":"/p","sessionId":"s1","type":"session.cancel"})",
                                      R"({"type":"run.cancel","project":"/p"})", R"({"project":"/q","type":"session.cancel"})"}));
}

// A run in a worktree folder, a window that closes while it runs.
struct ClosingRun {
  // Members are destroyed in reverse order, so the core goes before the store whose shared state
  // its harness received.
  TempStore store;
  StandInCore core;
  fs::path worktree = make_project_with_phases("korvane-worktree-");

  // The store and the active row have to be in place before the run starts, because the run's
  // events are matched to that row. The mode comes before the start so that it already holds for
  // this run.
  explicit ClosingRun(bool ignore_cancel) {
    core.harness().add_state(store.shared());
    WorktreeRow row{"w1", "/p", worktree.string(), "korvane/x-1", "main", std::string(40, 'a'), "run",
                    std::nullopt, std::nullopt, "ativa", std::nullopt, 100, std::nullopt};
    // EXPECT is used because gtest's ASSERT macros return from the function, which a constructor
    // does not allow.
    EXPECT_TRUE(worktree_insert(store.store(), row));
    // A core that ignores the cancel keeps its run going well past the close's 10 s wait.
    core.request({{"type", "sim.mode"}, {"delayMs", ignore_cancel ? 3000 : 300}, {"ignoreCancel", ignore_cancel}});
    core.request({{"type", "run.start"}, {"project", worktree.string()}, {"options", json::object()}});
    EXPECT_TRUE(core.wait_core_event("run.started"));
  }
  ~ClosingRun() { fs::remove_all(worktree); }

  // Confirms the close and runs the main thread until the window is gone.
  bool confirm_and_wait_for_the_window_to_go() {
    // The close is refused since the run is active. Confirming twice checks that the second
    // confirm joins the sequence already going instead of sending another cancel.
    EXPECT_FALSE(close_request_handler(core.harness().app(), "main"));
    core.harness().call("app_close_confirm");
    core.harness().call("app_close_confirm");
    // Each poll drains the main thread's queue before it looks, since the window goes away through
    // work done there. The 60 s limit leaves room for the 10 s wait.
    return core.wait_until([&] {
      core.harness().shell().drain_main();
      return !core.harness().shell().window_exists("main");
    }, std::chrono::seconds(60));
  }
  // The path goes in without JSON escaping, which holds as long as the temporary folder's name has
  // no quote or backslash. Key order matters, as the line is matched as text.
  std::string cancel_line() const { return "{\"type\":\"run.cancel\",\"project\":\"" + worktree.string() + "\"}"; }
};

// The core does not end its run in time, so the row's outcome, the running mark and the close
// confirmation all have to be settled by the close itself.
TEST(WindowClose, ACoreThatIgnoresTheCancelStillLosesTheWindowAndTheRowEndsCancelled) {
  ClosingRun run(true);
  ASSERT_TRUE(run.confirm_and_wait_for_the_window_to_go());
  auto lines = run.core.received_lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), run.cancel_line()), 1) << "one sequence, one cancel";
  auto row = *worktree_get_or_missing(run.store.store(), "w1");
  EXPECT_EQ(row.status, "concluida");
  EXPECT_EQ(row.outcome, "cancelada");
  EXPECT_FALSE(run.core.executions()->is_running(run.worktree.string()));
  EXPECT_FALSE(run.core.lifecycle()->close_confirmed("main"));
}

TEST(WindowClose, ACooperatingCoreEndsTheWorkAndTheWindowCloses) {
  ClosingRun run(false);
  ASSERT_TRUE(run.confirm_and_wait_for_the_window_to_go());
  EXPECT_TRUE(run.core.wait_core_event("run.finished")) << "the window went after its run ended";
  auto row = *worktree_get_or_missing(run.store.store(), "w1");
  EXPECT_EQ(row.outcome, "cancelada");
  EXPECT_TRUE(list_active_executions(*run.core.lifecycle()).empty());
}

}  // namespace
}  // namespace korvane::testing
