/*
 * Checks which window receives a file event. The route is worked out from the project folders in
 * the window registry and from the worktree rows in the store. The table cases share one harness
 * and one registry, and the recorded events are cleared between them. A second harness without a
 * registry covers the fallback.
 */
#include <gtest/gtest.h>

#include "files/fs_events.h"
#include "support/command_harness.h"
#include "support/temp_store.h"
#include "windows/window_registry.h"
#include "worktree/worktree_records.h"

namespace korvane {
namespace {

using testing::CommandHarness;

TEST(FsEventRouting, EachEventGoesToTheWindowThatShowsItsProject) {
  testing::TempStore temp;
  CommandHarness harness;
  auto registry = std::make_shared<WindowRegistry>();
  registry->set("main", "/p/a");
  registry->set("project-b", "/p/b");
  // This project lies inside "/p/a", so "/p/a/b/y.ts" fits two windows. The deeper folder must
  // win, which sends the event to "project-ab".
  registry->set("project-ab", "/p/a/b");
  harness.add_state(registry);
  harness.add_state(temp.shared());
  for (const char* label : {"project-b", "project-ab"}) ASSERT_FALSE(harness.shell().build_window(WindowRecord{.label = label}));
  // The path "/wt/b-1" is under none of the registered folders. Only this row ties it to "/p/b",
  // and so to the window "project-b".
  WorktreeRow worktree{.id = "w1", .project_path = "/p/b", .path = "/wt/b-1", .branch = "korvane/w1",
                       .base_branch = "main", .base_commit = "abc", .kind = "run", .status = "ativa"};
  ASSERT_TRUE(worktree_insert(temp.store(), worktree));

  // A bare `std::nullopt` as the label, as in the last row, empties the outer optional: "/q/z.ts"
  // belongs to no known project and must produce no event.
  struct Case {
    FsEvent event;
    std::optional<std::optional<std::string>> label;  // none: no event; inner none: every window
  } cases[] = {
      {{FsEvent::Kind::TreeChanged, "/p/a", std::nullopt}, std::optional<std::string>("main")},
      {{FsEvent::Kind::FileChanged, "/p/a/src/x.ts", std::nullopt}, std::optional<std::string>("main")},
      {{FsEvent::Kind::FileChanged, "/p/a/b/y.ts", std::nullopt}, std::optional<std::string>("project-ab")},
      {{FsEvent::Kind::TreeChanged, "/p/b/", std::nullopt}, std::optional<std::string>("project-b")},
      {{FsEvent::Kind::TreeChanged, "/wt/b-1", std::nullopt}, std::optional<std::string>("project-b")},
      {{FsEvent::Kind::FileChanged, "/q/z.ts", std::nullopt}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event.path);
    // Without this, events of earlier cases would add to the count checked below.
    harness.clear_events();
    emit_fs_event(harness.app(), c.event);
    const auto events = harness.events();
    if (!c.label) {
      EXPECT_TRUE(events.empty());
      continue;
    }
    // Stops the test before `events[0]` is read from an empty list.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].label, *c.label);
    EXPECT_EQ(events[0].name, fs_event_name(c.event));
  }
  EXPECT_EQ(registry->worktree_project("/wt/b-1"), std::filesystem::path("/p/b")) << "the worktree is remembered";

  CommandHarness without_registry;
  emit_fs_event(without_registry.app(), {FsEvent::Kind::TreeChanged, "/p/a", std::nullopt});
  ASSERT_EQ(without_registry.events().size(), 1u);
  EXPECT_EQ(without_registry.events()[0].label, std::nullopt) << "unknown routing reaches every window";
}

}  // namespace
}  // namespace korvane
