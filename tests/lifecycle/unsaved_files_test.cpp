// Each window's unsaved editor files as its page reports them, and the list of every window's.
#include <gtest/gtest.h>

#include "app/window_events.h"
#include "lifecycle/lifecycle_state.h"
#include "lifecycle/unsaved_paths.h"
#include "support/command_harness.h"

namespace korvane::testing {
namespace {

using nlohmann::json;

struct UnsavedFiles : ::testing::Test {
  CommandHarness harness;
  std::shared_ptr<LifecycleState> lifecycle = std::make_shared<LifecycleState>();

  UnsavedFiles() { harness.add_state(lifecycle); }

  json listed() {
    auto answer = harness.call("app_unsaved_files", json::object(), std::nullopt);
    EXPECT_TRUE(answer.ok()) << answer.data;
    return answer.ok() ? answer.json() : json();
  }
};

TEST_F(UnsavedFiles, EveryWindowsPathsAreListedWithoutRepeatsUntilTheWindowSaysNoneOrIsGone) {
  const json first = {{"unsaved", true}, {"paths", json::array({"/p/b.ts", "/p/a.ts", "/p/b.ts"})}};
  ASSERT_TRUE(harness.call("app_set_unsaved_files", first, "main").ok());
  ASSERT_TRUE(harness.call("app_set_unsaved_files", {{"unsaved", true}, {"paths", json::array({"/q/c.ts"})}}, "project-q").ok());
  ASSERT_TRUE(harness.call("app_set_unsaved_files", {{"unsaved", true}}, "project-r").ok()) << "a page may name no file";
  EXPECT_EQ(listed(), json::parse(R"([{"window":"main","paths":["/p/b.ts","/p/a.ts"]},
                                      {"window":"project-q","paths":["/q/c.ts"]},
                                      {"window":"project-r","paths":[]}])"));
  EXPECT_TRUE(lifecycle->has_unsaved_files("project-r"));

  ASSERT_TRUE(harness.call("app_set_unsaved_files", {{"unsaved", false}, {"paths", json::array()}}, "main").ok());
  window_event_handlers(harness.app()).destroyed("project-q");
  EXPECT_EQ(listed(), json::parse(R"([{"window":"project-r","paths":[]}])"));
  EXPECT_FALSE(lifecycle->has_unsaved_files("project-q")) << "a closed window no longer holds the close back";
}

TEST_F(UnsavedFiles, ABadListIsRefusedAndChangesNothing) {
  ASSERT_TRUE(harness.call("app_set_unsaved_files", {{"unsaved", true}, {"paths", json::array({"/p/a.ts"})}}).ok());
  const std::string prefix = "invalid args `paths` for command `app_set_unsaved_files`: ";
  struct Case {
    const char* title;
    json args;
    std::string error;  // after the prefix
  };
  const std::vector<Case> cases = {
      {"not a list", {{"unsaved", true}, {"paths", "/p/b.ts"}}, "invalid type: a string, expected a sequence"},
      {"not texts", {{"unsaved", true}, {"paths", json::array({"/p/b.ts", 3})}}, "invalid type: integer `3`, expected a string"},
      {"relative", {{"unsaved", true}, {"paths", json::array({"/p/b.ts", "b.ts"})}}, "`paths[1]` is not an absolute path"},
      {"empty", {{"unsaved", true}, {"paths", json::array({""})}}, "`paths[0]` is empty"},
      {"NUL", {{"unsaved", true}, {"paths", json::array({std::string("/p/a\0b", 6)})}}, "`paths[0]` holds a NUL character"},
      {"too long", {{"unsaved", true}, {"paths", json::array({"/" + std::string(kMaxUnsavedPathBytes, 'x')})}},
       "`paths[0]` is longer than 4096 bytes"},
      {"too many", {{"unsaved", true}, {"paths", std::vector<std::string>(kMaxUnsavedPaths + 1, "/p/a.ts")}},
       "1001 paths, at most 1000 allowed"},
      {"paths while saved", {{"unsaved", false}, {"paths", json::array({"/p/b.ts"})}}, "paths given while `unsaved` is false"},
      {"unsaved without paths", {{"unsaved", true}, {"paths", json::array()}}, "`unsaved` is true but no path is given"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    auto answer = harness.call("app_set_unsaved_files", c.args);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), prefix + c.error);
  }
  EXPECT_EQ(listed(), json::parse(R"([{"window":"main","paths":["/p/a.ts"]}])"));
}

}  // namespace
}  // namespace korvane::testing
