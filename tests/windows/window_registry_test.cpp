/*
 * Exercises the window registry, the focus functions that use it and the project bound to each
 * window. The fixture shares one registry and one projects object with the harness's app, so what
 * a test sets directly is what window_registry_focused, forget_window and focus_last_window work
 * on. Registered labels and built windows are separate things: set() records a label, build()
 * makes a window in the shell, and a focus request needs both.
 */
#include <gtest/gtest.h>

#include "support/command_harness.h"
#include "windows/window_focus.h"
#include "windows/window_projects.h"
#include "windows/window_registry.h"

namespace korvane {
namespace {

using testing::CommandHarness;
using Entries = std::vector<WindowEntry>;

class WindowRegistryTest : public ::testing::Test {
 protected:
  WindowRegistryTest() {
    harness.add_state(registry);
    harness.add_state(projects);
  }
  // The window that focus_last_window brought to the front, if any.
  std::vector<std::string> focus_last() {
    focus_last_window(harness.app());
    // Drained before the requests are read, so that work queued for the main thread is counted.
    harness.shell().drain_main();
    return harness.shell().focus_requests();
  }
  // build_window answers something that tests true on failure, hence the inverted assertion.
  void build(const std::string& label) { ASSERT_FALSE(harness.shell().build_window(WindowRecord{label, label})); }

  CommandHarness harness{{}};
  // Default initialisers run before the constructor's body, so both pointers are set when
  // add_state receives them.
  std::shared_ptr<WindowRegistry> registry = std::make_shared<WindowRegistry>();
  std::shared_ptr<WindowProjects> projects = std::make_shared<WindowProjects>();
};

TEST_F(WindowRegistryTest, FreshRegistryHoldsMainAndFocusesIt) {
  EXPECT_EQ(registry->entries(), (Entries{{"main", std::nullopt}}));
  EXPECT_EQ(focus_last(), std::vector<std::string>{"main"});
}

TEST_F(WindowRegistryTest, LastWindowIsTheMostRecentlyFocusedStillOpen) {
  build("a");
  build("b");
  registry->set("a", "/p/a");
  registry->set("b", "/p/b");
  window_registry_focused(harness.app(), "a");
  window_registry_focused(harness.app(), "b");
  window_registry_focused(harness.app(), "a");
  window_registry_focused(harness.app(), "b");
  // Four focus events on two labels leave two entries, the latest last: a repeated focus moves a
  // label and doesn't add it again.
  EXPECT_EQ(registry->recent(), (std::vector<std::string>{"a", "b"}));
  forget_window(harness.app(), "b");
  EXPECT_EQ(focus_last(), std::vector<std::string>{"a"});
}

// The focus order is empty here, so the choice falls to the end of the registered list, b after
// main.
TEST_F(WindowRegistryTest, WithoutFocusTheLastRegisteredWindowIsChosen) {
  build("b");
  registry->set("b", std::nullopt);
  EXPECT_EQ(focus_last(), std::vector<std::string>{"b"});
}

// Labels are matched exactly, so "MAIN" doesn't count as main and enters nothing in the focus
// order.
TEST_F(WindowRegistryTest, FocusOfAnUnknownLabelChangesNothing) {
  registry->focused("MAIN");
  registry->focused("outra");
  EXPECT_TRUE(registry->recent().empty());
  registry->focused("main");
  EXPECT_EQ(registry->recent(), std::vector<std::string>{"main"});
}

TEST_F(WindowRegistryTest, SetAppendsNewLabelsAndReplacesOnlyTheProject) {
  registry->set("x", "/p/x");
  registry->set("y", std::nullopt);
  registry->focused("x");
  // Setting x again keeps its place between main and y and leaves the focus order alone.
  registry->set("x", "/p/z");
  EXPECT_EQ(registry->entries(), (Entries{{"main", std::nullopt}, {"x", "/p/z"}, {"y", std::nullopt}}));
  EXPECT_EQ(registry->recent(), std::vector<std::string>{"x"});
  // main and y have no project, so they are left out.
  EXPECT_EQ(registry->bound_windows(), (std::vector<std::pair<std::string, std::filesystem::path>>{{"x", "/p/z"}}));
}

TEST_F(WindowRegistryTest, RemoveAnswersTheProjectAndCleansTheFocusOrder) {
  registry->set("x", "/p/x");
  registry->focused("x");
  registry->focused("main");
  EXPECT_EQ(registry->remove("x"), (WindowEntry{"x", "/p/x"}));
  EXPECT_EQ(registry->recent(), std::vector<std::string>{"main"});
  // A second removal finds nothing and answers an empty optional, unlike main below, whose entry
  // exists without a project.
  EXPECT_EQ(registry->remove("x"), std::nullopt);
  EXPECT_EQ(registry->remove("main"), (WindowEntry{"main", std::nullopt}));
  EXPECT_TRUE(registry->entries().empty());
  EXPECT_TRUE(registry->recent().empty());
  EXPECT_EQ(focus_last(), std::vector<std::string>{});
}

// The chosen label is the last one registered. Having no window, it gives no request, and the
// choice doesn't fall back to main.
TEST_F(WindowRegistryTest, FocusAsksOnlyForWindowsThatExist) {
  registry->set("sem-janela", std::nullopt);
  EXPECT_EQ(focus_last(), std::vector<std::string>{}) << "no window system window carries that label";
}

TEST_F(WindowRegistryTest, LabelsDifferingInCaseAreDifferentWindows) {
  registry->set("Main", "/p/m");
  EXPECT_EQ(window_registry_find(registry->entries(), "Main"), 1u);
  EXPECT_EQ(window_registry_find(registry->entries(), "main"), 0u);
  EXPECT_EQ(window_registry_find(registry->entries(), "MAIN"), std::nullopt);
}

TEST_F(WindowRegistryTest, WorktreeCacheComparesFoldersAsPaths) {
  registry->remember_worktree_project("/dados/worktrees/abc/", "/p/a");
  // The doubled slash disappears when paths are compared by their parts. The lookup of "ab"
  // further down shows that a textual prefix of "abc" isn't a match.
  EXPECT_EQ(registry->worktree_project("/dados//worktrees/abc/"), std::filesystem::path("/p/a"));
  registry->remember_worktree_project("/dados/worktrees/abc/", "/p/b");
  EXPECT_EQ(registry->worktree_project("/dados/worktrees/abc/"), std::filesystem::path("/p/b"));
  EXPECT_EQ(registry->worktree_project("/dados/worktrees/ab"), std::nullopt);
}

// This harness gets neither the registry nor the projects, so each call has to cope with their
// absence.
TEST_F(WindowRegistryTest, MissingStateObjectsMakeOperationsDoNothing) {
  CommandHarness bare{{}};
  window_registry_focused(bare.app(), "main");
  forget_window(bare.app(), "main");
  focus_last_window(bare.app());
  bare.shell().drain_main();
  EXPECT_TRUE(bare.shell().focus_requests().empty());
}

TEST(WindowProjects, BindingsAreByExactLabel) {
  WindowProjects projects;
  projects.set("main", {"/p/a", true});
  // The second set replaces the whole binding, the git flag included.
  projects.set("main", {"/p/b", false});
  EXPECT_EQ(projects.get("main"), (ProjectInfo{"/p/b", false}));
  EXPECT_EQ(projects.get("Main"), std::nullopt);
  EXPECT_EQ(projects.remove("main"), (ProjectInfo{"/p/b", false}));
  EXPECT_EQ(projects.remove("main"), std::nullopt);
}

// The dumped text is compared, which fixes the order of the keys and keeps "ã" unescaped.
TEST(WindowProjects, ProjectInfoJsonHasPathThenHasGit) {
  EXPECT_EQ(project_info_json({"/p/ã", true}).dump(), R"({"path":"/p/ã","hasGit":true})");
}

}  // namespace
}  // namespace korvane
