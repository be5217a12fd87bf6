// The frame's handlers in-process over the fake window system: set-up and exit, a later
// launch's hand-over, and the window events.
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "app/exit_cleanup.h"
#include "app/second_instance.h"
#include "app/setup.h"
#include "app/window_events.h"
#include "attachments/attachments_state.h"
#include "files/watchers.h"
#include "lifecycle/lifecycle_state.h"
#include "pty/pty_registry.h"
#include "sidecar/sidecar_state.h"
#include "store/store.h"
#include "support/command_harness.h"
#include "support/eventually.h"
#include "support/temp_store.h"
#include "trello/automation_feed.h"
#include "windows/window_projects.h"
#include "windows/window_registry.h"
#include "worktree/worktree_executions.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::CommandHarness;
using Entries = std::vector<WindowEntry>;


// Goes through a whole run: setup_app with a folder, the states and window it leaves, and then
// exit_cleanup, which takes gui.pid away and has the core cancel its work.
TEST(FrameSetUp, RegistersEveryStateStartsTheCoreAndOpensTheFolderInMain) {
  testing::TempEnv env;
  const fs::path core_log = env.root() / "core-received.log";
  env.set("KORVANE_CORE_LOG", core_log.string());
  env.set("KORVANE_CORE_SCENARIO", std::nullopt);
  env.set("KORVANE_HARNESS_ROOT", (env.root() / "harness").string());
  fs::create_directories(env.root() / "projeto");
  const fs::path project = fs::canonical(env.root() / "projeto");
  CommandHarness harness;

  ASSERT_TRUE(setup_app(harness.app(), project));
  AppHandle& app = harness.app();
  EXPECT_TRUE(app.state<Store>() && app.state<WindowProjects>() && app.state<WindowRegistry>() &&
              app.state<WorktreeExecutions>() && app.state<AutomationFeed>() && app.state<PtyRegistry>() &&
              app.state<Watchers>() && app.state<AttachmentsState>() && app.state<LifecycleState>() &&
              app.state<SidecarState>());
  EXPECT_EQ(app.state<WindowRegistry>()->entries(), (Entries{{"main", project}}));
  EXPECT_EQ(harness.call("project_current").json(), (json{{"path", project.string()}, {"hasGit", false}}));
  // The title is set by work queued for the main thread, which the fake shell runs only when
  // drained.
  harness.shell().drain_main();
  EXPECT_EQ(harness.shell().title("main"), project.string() + " — Korvane");
  EXPECT_EQ(testing::read_file_text(env.data_dir() / "gui.pid"), std::to_string(getpid()) + "\n");
  // The core is a separate process, so its log fills in its own time. The clean-up waits until the
  // core has been initialised.
  ASSERT_TRUE(testing::eventually([&] { return testing::read_file_text(core_log).find("core.init") != std::string::npos; }));

  exit_cleanup(app);
  EXPECT_FALSE(fs::exists(env.data_dir() / "gui.pid"));
  const std::string received = testing::read_file_text(core_log);
  // The expected line is 25 characters and a newline, so the last 26 bytes show that nothing
  // reached the core after it.
  EXPECT_EQ(received.substr(received.size() - 26), "{\"type\":\"core.cancelAll\"}\n");
}

TEST(FrameSetUp, AFatalStepStopsTheSequenceAndReportsIt) {
  testing::TempEnv env;
  // A directory where the database file belongs makes opening the store fail.
  fs::create_directories(env.data_dir() / "korvane.sqlite");
  CommandHarness harness;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(setup_app(harness.app(), std::nullopt));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("korvane: falha ao iniciar: "), std::string::npos) << err;
  EXPECT_FALSE(harness.app().state<Store>());
  // The store's failure ends the sequence, so the window registry is not registered either.
  EXPECT_FALSE(harness.app().state<WindowRegistry>());
  EXPECT_EQ(testing::read_file_text(env.data_dir() / "gui.pid"), std::to_string(getpid()) + "\n")
      << "before the core link's state exists the exit clean-up cannot find the file";
}

// Registers the states the handlers work on by hand instead of running setup_app, so a test can
// fill and inspect them directly. The harness and the fixture share ownership of each one.
class FrameHandlers : public ::testing::Test {
 protected:
  FrameHandlers() {
    harness.add_state(registry);
    harness.add_state(projects);
    harness.add_state(temp.shared());
    harness.add_state(terminals);
  }
  // The folder is created first because fs::canonical throws on a path that does not exist. The
  // canonical form is what the registry's entries are compared with.
  fs::path folder(const std::string& name) {
    fs::create_directories(temp.env().root() / name);
    return fs::canonical(temp.env().root() / name);
  }

  // Declared first and so destroyed last: the temporary folders outlast the harness and the states
  // that use them.
  testing::TempStore temp;
  CommandHarness harness;
  std::shared_ptr<WindowRegistry> registry = std::make_shared<WindowRegistry>();
  std::shared_ptr<WindowProjects> projects = std::make_shared<WindowProjects>();
  std::shared_ptr<PtyRegistry> terminals = std::make_shared<PtyRegistry>();
};

// The cases share one registry and depend on their order. The first three leave `main` without a
// folder and the last one binds it, so a case that expects no folder cannot follow that one. The
// last also shows that the argument is trimmed and resolved against the later launch's own
// directory: " relativa " becomes the folder `relativa` under the root.
TEST_F(FrameHandlers, ALaterLaunchOpensItsFolderOrBringsTheLastWindowForward) {
  const fs::path root = temp.env().root();
  const fs::path relative = folder("relativa");
  std::ofstream(root / "arquivo") << "x";
  struct Case {
    std::vector<std::string> args;
    std::optional<fs::path> main_project;  // what `main` shows afterwards
    // Compared as a prefix, since the missing folder's message goes on with the system's reason.
    // Empty means that nothing may be written.
    std::string stderr_text;
  } cases[] = {
      {{"korvane"}, std::nullopt, ""},
      {{"korvane", "faltando"}, std::nullopt, "[korvane] pasta `" + (root / "faltando").string() + "` não encontrada: "},
      {{"korvane", "open", "arquivo"}, std::nullopt, "[korvane] `" + (root / "arquivo").string() + "` não é uma pasta\n"},
      {{"korvane", "-C", " relativa "}, relative, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    // The fake shell keeps every focus request since it was made, so only those after this count
    // belong to the case.
    const std::size_t focused_before = harness.shell().focus_requests().size();
    ::testing::internal::CaptureStderr();
    second_instance_handler(harness.app(), c.args, root.string());
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Capturing has ended by now, so the message has to be written by the handler itself and not
    // by the work it queues.
    harness.shell().drain_main();
    EXPECT_EQ(registry->entries(), (Entries{{"main", c.main_project}}));
    EXPECT_EQ(err.substr(0, c.stderr_text.size()), c.stderr_text);
    // An empty prefix matches any text, so silence needs a check of its own.
    if (c.stderr_text.empty()) {
      EXPECT_EQ(err, "");
    }
    const auto focused = harness.shell().focus_requests();
    EXPECT_EQ(std::vector<std::string>(focused.begin() + focused_before, focused.end()), std::vector<std::string>{"main"})
        << "the last window, or the window that took the folder";
  }
}

// Gives each of two windows a terminal, then destroys one window and checks that its binding,
// project, place in the focus order and terminal go while those of `main` stay.
TEST_F(FrameHandlers, ADestroyedWindowLosesItsBindingAndTerminalsAndFocusOrdersTheWindows) {
  const fs::path a = folder("a");
  registry->set("main", a);
  registry->set("project-x", folder("b"));
  projects->set("project-x", ProjectInfo{"b", false});
  const WindowEventHandlers handlers = window_event_handlers(harness.app());

  // Both terminals run in folder `a`, which is bound to `main`. Closing the right one therefore
  // depends on the window that opened it, not on its directory.
  auto opened = harness.call("pty_open", {{"options", {{"cwd", a.string()}, {"cmd", "sleep 600"}}}}, "project-x");
  ASSERT_TRUE(opened.ok()) << opened.data;
  const auto id = opened.json().get<std::uint64_t>();
  auto kept = harness.call("pty_open", {{"options", {{"cwd", a.string()}, {"cmd", "sleep 600"}}}}, "main");
  ASSERT_TRUE(kept.ok()) << kept.data;

  // recent() lists the window focused last at the end, so these two calls give project-x, then
  // main.
  handlers.focused("project-x");
  handlers.focused("main");
  EXPECT_EQ(registry->recent(), (std::vector<std::string>{"project-x", "main"}));
  handlers.destroyed("project-x");
  EXPECT_EQ(registry->entries(), (Entries{{"main", a}}));
  EXPECT_EQ(registry->recent(), std::vector<std::string>{"main"});
  EXPECT_EQ(projects->get("project-x"), std::nullopt);
  EXPECT_EQ(terminals->find(id), nullptr);
  EXPECT_NE(terminals->find(kept.json().get<std::uint64_t>()), nullptr);
  EXPECT_FALSE(handlers.close_requested("main")) << "without work in progress a window closes";
}

}  // namespace
}  // namespace korvane
