// Worktree rows and execution marks follow the core's events.
#include <gtest/gtest.h>

#include "sidecar/core_events.h"
#include "sidecar/sidecar_state.h"
#include "support/command_harness.h"
#include "support/temp_store.h"
#include "worktree/worktree_executions.h"
#include "worktree/worktree_records.h"

namespace korvane::testing {
namespace {

using nlohmann::json;

// Builds a row that is still active: no execution id, no outcome and no end time. Only the kind
// "session" gets a command, "chat". The fields are filled by position, so their order must follow
// the struct.
WorktreeRow active_row(const std::string& id, const std::string& path, const std::string& kind) {
  return WorktreeRow{id, "/p", path, "korvane/x-1", "main", std::string(40, 'a'), kind,
                     kind == "session" ? std::optional<std::string>("chat") : std::nullopt, std::nullopt, "ativa",
                     std::nullopt, 100, std::nullopt};
}

// Feeds messages straight into handle_core_line with no core process. The store and the execution
// marks are registered in the constructor so that the handler finds them from the first line on,
// and the test keeps its own pointer to the marks to inspect them.
struct Tracking {
  TempStore store;
  CommandHarness harness;
  std::shared_ptr<WorktreeExecutions> executions = std::make_shared<WorktreeExecutions>();
  Tracking() {
    harness.add_state(store.shared());
    harness.add_state(executions);
  }
  void line(const json& message) { handle_core_line(harness.app(), message.dump()); }
  // Reads the stored row anew on each call. The id must exist, because the result is dereferenced
  // without a check.
  WorktreeRow row(const std::string& id) { return *worktree_get_or_missing(store.store(), id); }
};

TEST(WorktreeTracking, ARunMovesItsRowFromActiveToConcluded) {
  Tracking t;
  ASSERT_TRUE(worktree_insert(t.store.store(), active_row("w1", "/wt/a", "run")));
  t.line({{"type", "run.started"}, {"project", "/wt/a"}, {"run", "r1"}});
  EXPECT_EQ(t.row("w1").execution_id, "r1");
  // The mark was set under "/wt/a" and is found under "/wt//a/", so paths are compared in a
  // normalised form.
  EXPECT_TRUE(t.executions->is_running("/wt//a/"));
  t.line({{"type", "run.finished"}, {"project", "/wt/a"}});
  auto row = t.row("w1");
  EXPECT_EQ(row.status, "concluida");
  EXPECT_EQ(row.outcome, "falha") << "a run.finished without status";
  EXPECT_TRUE(row.ended_at.has_value());
  EXPECT_FALSE(t.executions->is_running("/wt/a"));

  // The mark is set again by hand so that the second finish has one to remove. The status
  // "finished" would give "ok" on an active row, so an unchanged "falha" shows that the row was
  // left alone.
  t.executions->register_running_worktree("/wt/a");
  t.line({{"type", "run.finished"}, {"project", "/wt/a"}, {"status", "finished"}});
  EXPECT_EQ(t.row("w1").outcome, "falha") << "a concluded row never changes";
  EXPECT_FALSE(t.executions->is_running("/wt/a")) << "but its marks are forgotten";
}

TEST(WorktreeTracking, RunOutcomesFollowTheEndState) {
  // An unknown text and a value that is not text, 7, both count as a failure. Each case needs a
  // fresh Tracking, because a concluded row would keep the outcome of the case before.
  const std::pair<json, const char*> cases[] = {{"finished", "ok"}, {"failed", "falha"}, {"cancelado", "cancelada"}, {"odd", "falha"}, {7, "falha"}};
  for (const auto& [status, outcome] : cases) {
    Tracking t;
    ASSERT_TRUE(worktree_insert(t.store.store(), active_row("w1", "/wt/a", "run")));
    t.line({{"type", "run.finished"}, {"project", "/wt/a"}, {"status", status}});
    EXPECT_EQ(t.row("w1").outcome, outcome) << status.dump();
  }
}

TEST(WorktreeTracking, SessionsKeepTheirCommandAndCancelWinsOverError) {
  Tracking t;
  ASSERT_TRUE(worktree_insert(t.store.store(), active_row("w1", "/wt/s", "session")));
  // The two ids differ in use: the row stores `session_id`, a1, as its execution, while the cancel
  // further down names `sessionId`, s1.
  t.line({{"type", "session.started"}, {"project", "/wt/s"}, {"sessionId", "s1"}, {"session_id", "a1"}});
  EXPECT_EQ(t.row("w1").execution_id, "a1");
  EXPECT_EQ(t.row("w1").command, "chat") << "kept without a command in the event";
  // With no core running the cancel cannot be written, but it is noted all the same.
  t.harness.add_state(std::make_shared<SidecarState>("/h", t.store.env().data_dir().string()));
  Answer answer = t.harness.call("core_request", {{"payload", {{"type", "session.cancel"}, {"project", "/wt/s"}, {"sessionId", "s1"}}}});
  EXPECT_EQ(answer.error(), "sidecar indisponível");
  // The error flag alone would end the row as failed. The cancel noted earlier takes precedence,
  // and the result also uses that note up.
  t.line({{"type", "session.result"}, {"project", "/wt/s"}, {"sessionId", "s1"}, {"is_error", true}});
  EXPECT_EQ(t.row("w1").outcome, "cancelada");
  EXPECT_FALSE(t.executions->worktree_cancel_requested("/wt/s"));
}

// "new" has only a running mark and no run.started, while "old" has begun and has an execution id.
// The same blocked message therefore clears the first mark and leaves the second, and the row of
// "new" stays active.
TEST(WorktreeTracking, BlockedStartsForgetOnlyExecutionsThatNeverBegan) {
  Tracking t;
  ASSERT_TRUE(worktree_insert(t.store.store(), active_row("new", "/wt/new", "run")));
  ASSERT_TRUE(worktree_insert(t.store.store(), active_row("old", "/wt/old", "run")));
  t.executions->register_running_worktree("/wt/new");
  t.line({{"type", "run.started"}, {"project", "/wt/old"}, {"run", "r1"}});
  t.line({{"type", "run.blocked"}, {"project", "/wt/new"}});
  t.line({{"type", "run.blocked"}, {"project", "/wt/old"}});
  EXPECT_FALSE(t.executions->is_running("/wt/new"));
  EXPECT_TRUE(t.executions->is_running("/wt/old"));
  EXPECT_EQ(t.row("new").status, "ativa");
}

// "/p" is the row's project but not its path "/wt/a". Rows are matched by worktree path, so a run
// in the main project must neither fill the execution id nor leave a mark.
TEST(WorktreeTracking, TheMainProjectTouchesNoRow) {
  Tracking t;
  ASSERT_TRUE(worktree_insert(t.store.store(), active_row("w1", "/wt/a", "run")));
  t.line({{"type", "run.started"}, {"project", "/p"}, {"run", "r1"}});
  EXPECT_FALSE(t.row("w1").execution_id.has_value());
  EXPECT_TRUE(t.executions->running_worktrees_snapshot().empty());
}

TEST(WorktreeRecords, RefuseValuesOutsideTheirEnumerations) {
  WorktreeRow row = active_row("w1", "/wt/a", "run");
  auto record = worktree_record_from_row(row, 2, 3, std::string("sem-execucao"));
  ASSERT_TRUE(record);
  // The first 40 characters end right after the path. The order id, project, path is not
  // alphabetical, so this also pins that the record keeps its own key order.
  EXPECT_EQ(record->dump().substr(0, 40), "{\"id\":\"w1\",\"project\":\"/p\",\"path\":\"/wt/a\"");
  EXPECT_EQ((*record)["orphanCause"], "sem-execucao");
  // One field is made invalid at a time and set back to a valid value before the next, so each
  // error can come only from the field it names.
  row.kind = "build";
  EXPECT_EQ(worktree_record_from_row(row, 0, 0, std::nullopt).error(), "tipo de worktree inválido: build");
  row.kind = "run";
  row.status = "feita";
  EXPECT_EQ(worktree_record_from_row(row, 0, 0, std::nullopt).error(), "status de worktree inválido: feita");
  row.status = "concluida";
  row.outcome = "talvez";
  EXPECT_EQ(worktree_record_from_row(row, 0, 0, std::nullopt).error(), "desfecho de worktree inválido: talvez");
  TempStore store;
  EXPECT_EQ(worktree_get_or_missing(store.store(), "nada").error(), "Worktree `nada` não encontrada.");
}

}  // namespace
}  // namespace korvane::testing
