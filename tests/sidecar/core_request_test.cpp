// `core_request` as the page calls it: the run lock's wait happens off the main thread, and
// the requests of the interface still reach the core in the order they were made.
#include <filesystem>
#include <future>

#include <gtest/gtest.h>

#include "commands/all_commands.h"
#include "commands/command_table.h"
#include "sidecar/run_lock.h"
#include "sidecar/sidecar_state.h"
#include "support/stand_in_core.h"

namespace korvane::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// A call dispatched as a host does it: the answer arrives whenever the command gives it.
struct PendingCall {
  std::promise<CommandAnswer> promise;
  std::future<CommandAnswer> answer = promise.get_future();

  CommandCall call(const json& payload) {
    CommandCall c;
    c.name = "core_request";
    c.json_args = json{{"payload", payload}}.dump();
    c.window_label = "main";
    c.reply = [this](CommandAnswer a) { promise.set_value(std::move(a)); };
    return c;
  }
  bool answered() { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
};

TEST(CoreRequest, TheRunLockIsTakenOffTheMainThreadAndLaterRequestsWaitTheirTurn) {
  StandInCore core;
  CommandTable table(core.harness().app(), sidecar_commands());
  const fs::path project = make_temp_dir("korvane-project-");
  const json start{{"type", "run.start"}, {"project", project.string()}, {"options", json::object()}, {"pathEnv", ""}};
  const json unwatch{{"type", "init.unwatch"}, {"project", project.string()}};
  PendingCall run, after;
  {
    // The acquisition cannot record its lock while this is held, as if its wait went on.
    std::unique_lock held(core.sidecar()->held_locks_mutex);
    ASSERT_TRUE(table.dispatch(run.call(start)));
    ASSERT_TRUE(table.dispatch(after.call(unwatch)));
    EXPECT_FALSE(run.answered()) << "the dispatch returned before the lock was decided";
    EXPECT_FALSE(after.answered()) << "a later request does not overtake the run start";
  }
  EXPECT_EQ(run.answer.get().data, "null");
  EXPECT_EQ(after.answer.get().data, "null");
  auto lines = core.wait_received(3);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(json::parse(lines[1])["type"], "run.start");
  EXPECT_EQ(json::parse(lines[2])["type"], "init.unwatch");
  fs::remove_all(project);
}

TEST(CoreRequest, ARunStartWhileTheCoreIsDownReleasesTheLockItTook) {
  StandInCore core(false);
  const fs::path project = make_temp_dir("korvane-project-");
  Answer down = core.harness().call("core_request", {{"payload", {{"type", "run.start"}, {"project", project.string()}}}});
  EXPECT_EQ(down.error(), "sidecar indisponível");
  EXPECT_TRUE(core.sidecar()->held_locks.empty());
  EXPECT_FALSE(fs::exists(run_lock_path(core.sidecar()->data_dir, project.string())));
  fs::remove_all(project);
}

}  // namespace
}  // namespace korvane::testing
