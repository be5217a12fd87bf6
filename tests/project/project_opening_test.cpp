/*
 * Tests how a folder becomes the project of a window, by sending the project commands through a
 * harness and reading what they leave behind. A fixture gives the harness a window registry, the
 * projects by window and a temporary store, and keeps hold of the same objects, so a test can
 * prepare a state, run a command and inspect the result. Window titles and recorded events come
 * from the harness's shell instead. Part of a command's work runs on the main thread, so many
 * tests drain that thread before they look at the outcome.
 */
#include <fstream>
#include <future>
#include <set>

#include <gtest/gtest.h>

#include "project/project_opening.h"
#include "project/window_label.h"
#include "store/recent_projects.h"
#include "support/command_harness.h"
#include "support/temp_store.h"
#include "windows/window_projects.h"
#include "windows/window_registry.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::CommandHarness;
using Entries = std::vector<WindowEntry>;

// Gives each test its own store, harness, registry and projects, so no binding or recent folder
// carries over from one test to the next.
class ProjectOpening : public ::testing::Test {
 protected:
  ProjectOpening() {
    // The member initialisers below have already run when this body starts, so the shared pointers
    // handed over here are set.
    harness.add_state(registry);
    harness.add_state(projects);
    harness.add_state(temp.shared());
  }
  // A fresh folder under the test's root, by its canonical path.
  std::string folder(const std::string& name) {
    fs::create_directories(temp.env().root() / name);
    // Expected answers are compared as exact text, so a symbolic link in the temporary root would
    // make them differ if the path were not resolved here.
    return fs::canonical(temp.env().root() / name).string();
  }
  json info(const std::string& path, bool has_git = false) { return {{"path", path}, {"hasGit", has_git}}; }
  // Opens a folder as the window `caller` would and runs the pending main-thread work before
  // returning. A failure comes back as a JSON string holding the error text, so one comparison
  // serves for both outcomes.
  json open_window(const std::string& path, const std::string& caller = "main") {
    auto answer = harness.call("project_open_window", {{"path", path}}, caller);
    harness.shell().drain_main();
    return answer.ok() ? answer.json() : json(answer.error());
  }
  std::vector<testing::RecordedEvent> opened_events() {
    std::vector<testing::RecordedEvent> opened;
    for (auto& e : harness.events())
      if (e.name == "project://opened") opened.push_back(e);
    return opened;
  }
  // Gives -1 when the folder is not in the recent list, which lets tests tell "not recorded" from
  // a recorded time.
  std::int64_t last_opened(const std::string& path) {
    const auto recent = projects_recent(temp.store());
    for (const auto& row : *recent)
      if (row.path == path) return row.last_opened_at;
    return -1;
  }

  // Declared first and so destroyed last: the harness, which was given this store, goes away
  // before it.
  testing::TempStore temp;
  CommandHarness harness;
  std::shared_ptr<WindowRegistry> registry = std::make_shared<WindowRegistry>();
  std::shared_ptr<WindowProjects> projects = std::make_shared<WindowProjects>();
};

TEST_F(ProjectOpening, FirstFolderGoesIntoTheFreeMainWindow) {
  const std::string a = folder("a");
  // The space and the tab around the path are trimmed: the answer, the title and the registry all
  // carry the bare path.
  EXPECT_EQ(open_window(" " + a + "\t"), (json{{"target", "current"}, {"project", info(a)}}));
  EXPECT_EQ(harness.shell().title("main"), a + " — Korvane");
  auto opened = opened_events();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].label, "main");
  EXPECT_EQ(opened[0].payload.dump(), info(a).dump()) << "path then hasGit";
  EXPECT_EQ(registry->entries(), (Entries{{"main", a}}));
  EXPECT_NE(last_opened(a), -1);
  EXPECT_EQ(harness.shell().focus_requests(), std::vector<std::string>{"main"});
}

// Each way of binding a folder to a window: the page hears `project://opened` only after the
// window carries the project's title, whether the binding ran on a worker or the main thread.
TEST_F(ProjectOpening, TheWindowIsTitledBeforeItsPageHearsOfTheProject) {
  const std::string a = folder("a");
  const std::vector<std::pair<std::string, std::string>> bindings = {
      {"project_open_window", a}, {"project_open", a}, {"project_git_init", a}};
  for (const auto& [command, path] : bindings) {
    SCOPED_TRACE(command);
    // All three passes bind the same folder to the same window, so each must start free and with
    // the plain title. A title left by the pass before would satisfy the check below even if the
    // event came too early.
    registry->replace_project("main", std::nullopt);
    harness.shell().set_title("main", "Korvane");
    harness.clear_events();
    ASSERT_TRUE(harness.call(command, {{"path", path}}).ok());
    harness.shell().drain_main();
    const auto opened = opened_events();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].window_title, a + " — Korvane");
  }
}

TEST_F(ProjectOpening, FolderShownElsewhereIsBroughtToTheFrontUnchanged) {
  const std::string a = folder("a");
  open_window(a);
  // Replaces the opening time with a known value, so a later write by the command would show up as
  // something other than 5.
  ASSERT_TRUE(projects_touch(temp.store(), a, 5));
  harness.clear_events();
  // The path is spelled with a trailing "/." to show that folders are matched after resolving, not
  // by the text given.
  EXPECT_EQ(open_window(a + "/.", "main"), (json{{"target", "existing"}, {"project", info(a)}}));
  EXPECT_TRUE(harness.events().empty());
  EXPECT_EQ(last_opened(a), 5) << "an existing target does not write the store";
  EXPECT_EQ(registry->entries(), (Entries{{"main", a}}));
}

TEST_F(ProjectOpening, BusyWindowsMakeANewLabelledWindow) {
  const std::string a = folder("a"), b = folder("b");
  open_window(a);
  harness.clear_events();
  // "main" already shows `a`, so `b` needs a window of its own, whose label is derived from its
  // path.
  const std::string label = project_window_base_label(b);
  EXPECT_EQ(open_window(b), (json{{"target", "new"}, {"project", info(b)}}));
  EXPECT_EQ(harness.shell().title(label), b + " — Korvane");
  EXPECT_TRUE(harness.events().empty()) << "a new window asks for its project itself";
  // Asked under the new label, since this is how the new window learns which project it shows.
  EXPECT_EQ(harness.call("project_current", json::object(), label).json(), info(b));
  EXPECT_EQ(registry->entries(), (Entries{{"main", a}, {label, b}}));
}

TEST_F(ProjectOpening, TakenLabelsGetACounter) {
  const std::string b = folder("b");
  // The literal labels pin the derivation: a path must give the same twelve hexadecimal digits in
  // each run, also when it has non-ASCII letters, as in the next case.
  EXPECT_EQ(project_window_base_label("/home/u/projeto"), "project-64940fb3f10d");
  EXPECT_EQ(project_window_base_label("/home/u/ação"), "project-1911499e9868");
  const std::string base = project_window_base_label(b);
  registry->set("main", "/ocupada");
  registry->set(base, "/outra");
  // The plain label counts as the first, so the counter starts at 2. Once "-2" is taken as well,
  // the next free label is "-3", which is the one the real opening then uses.
  EXPECT_EQ(project_window_label(b, registry->entries()), base + "-2");
  registry->set(base + "-2", "/mais-outra");
  EXPECT_EQ(project_window_label(b, registry->entries()), base + "-3");
  EXPECT_EQ(open_window(b)["target"], "new");
  EXPECT_TRUE(harness.shell().title(base + "-3").has_value());
}

TEST_F(ProjectOpening, ClosedFolderWindowIsBuiltAgainUnderTheSameLabel) {
  const std::string b = folder("b");
  registry->set("main", "/ocupada");
  open_window(b);
  const std::string label = project_window_base_label(b);
  ASSERT_FALSE(harness.shell().destroy_window(label));
  // Destroying the shell's window is followed by dropping its label from both records. With the
  // label free again, the rebuilt window gets the plain label and no counter.
  registry->remove(label);
  projects->remove(label);
  EXPECT_EQ(open_window(b)["target"], "new");
  EXPECT_TRUE(harness.shell().title(label).has_value());
}

TEST_F(ProjectOpening, CallerShowingAProjectLeavesTheFolderToAFreeWindow) {
  const std::string a = folder("a"), c = folder("c");
  // The caller "x" is busy with `c` while "main" is free. The answer is still "current", so that
  // target means a free open window was used, not necessarily the one that asked.
  registry->set("x", c);
  EXPECT_EQ(open_window(a, "x"), (json{{"target", "current"}, {"project", info(a)}}));
  EXPECT_EQ(registry->entries(), (Entries{{"main", a}, {"x", c}}));
}

TEST_F(ProjectOpening, FailedWindowBuildRollsBackButKeepsTheStoreRecord) {
  const std::string b = folder("b");
  registry->set("main", "/ocupada");
  // Makes the next window build fail with this text, which must end up at the end of the error.
  // The label reserved for the window has to leave the registry and the projects again, while the
  // recent-folder record stays.
  harness.shell().fail_next_build("sem display");
  EXPECT_EQ(open_window(b), json("não foi possível abrir a janela de `" + b + "`: sem display"));
  EXPECT_EQ(registry->entries(), (Entries{{"main", "/ocupada"}}));
  EXPECT_EQ(projects->get(project_window_base_label(b)), std::nullopt);
  EXPECT_NE(last_opened(b), -1);
}

TEST_F(ProjectOpening, MissingStoreLeavesTheChosenWindowFree) {
  // This harness has a registry and projects but no store. The first call finds "main" free and
  // the second finds it busy, so both the reuse and the new-window route must undo their
  // reservation.
  CommandHarness bare;
  auto bare_registry = std::make_shared<WindowRegistry>();
  bare.add_state(bare_registry);
  bare.add_state(std::make_shared<WindowProjects>());
  const std::string a = folder("a");
  EXPECT_EQ(bare.call("project_open_window", {{"path", a}}).error(), "store indisponível");
  EXPECT_EQ(bare_registry->entries(), (Entries{{"main", std::nullopt}}));
  bare_registry->set("main", "/ocupada");
  EXPECT_EQ(bare.call("project_open_window", {{"path", a}}).error(), "store indisponível");
  EXPECT_EQ(bare_registry->entries(), (Entries{{"main", "/ocupada"}}));
  bare.shell().drain_main();
  EXPECT_EQ(bare.shell().title("main"), "Korvane");

  // With no state added at all, the missing registry is reported rather than the missing store.
  CommandHarness no_registry;
  EXPECT_EQ(no_registry.call("project_open_window", {{"path", a}}).error(), "registro de janelas indisponível");
}

TEST_F(ProjectOpening, BadFoldersAreRefusedWithTheirTexts) {
  std::ofstream(temp.env().root() / "arquivo.txt") << "x";
  const std::string file = (temp.env().root() / "arquivo.txt").string();
  const struct {
    std::string path, error;
  } cases[] = {
      {"", "caminho do projeto vazio"},
      {" \u00A0\t", "caminho do projeto vazio"},
      {"/nao/existe ", "pasta `/nao/existe` inacessível: No such file or directory"},
      {" " + file, "`" + file + "` não é uma pasta"},
  };
  // The three commands must refuse a path with the same text. A no-break space counts as blank,
  // and the errors quote the trimmed path: "/nao/existe " is reported without its last space.
  for (const auto& c : cases) {
    EXPECT_EQ(open_window(c.path), json(c.error)) << c.path;
    EXPECT_EQ(harness.call("project_open", {{"path", c.path}}).error(), c.error) << c.path;
    EXPECT_EQ(harness.call("project_git_init", {{"path", c.path}}).error(), c.error) << c.path;
  }
  // A refused path must not leave "main" reserved.
  EXPECT_EQ(registry->entries(), (Entries{{"main", std::nullopt}}));
  EXPECT_TRUE(harness.events().empty());
}

TEST_F(ProjectOpening, ConcurrentOpeningsOfOneFolderGiveOneWindow) {
  const std::string b = folder("b");
  registry->set("main", "/ocupada");
  auto open = [&] { return open_project_window(harness.app(), b, std::nullopt); };
  auto first = std::async(std::launch::async, open), second = std::async(std::launch::async, open);
  // This thread plays the main thread while two workers open the folder. It keeps draining until
  // both are done, because a worker may be waiting for main-thread work; calling `get` first could
  // block for good. The short wait also keeps the loop from spinning.
  auto ready = [](auto& f) { return f.wait_for(std::chrono::milliseconds(1)) == std::future_status::ready; };
  while (!ready(first) || !ready(second)) harness.shell().drain_main();
  auto one = first.get(), two = second.get();
  ASSERT_TRUE(one.ok() && two.ok());
  std::set<OpenTarget> targets{one->target, two->target};
  // Either worker may win, so the targets are compared as a set: one made the window and the other
  // found it. The two registry entries are the busy "main" and that single new window.
  EXPECT_EQ(targets, (std::set<OpenTarget>{OpenTarget::New, OpenTarget::Existing}));
  EXPECT_EQ(registry->entries().size(), 2u);
}

TEST_F(ProjectOpening, ProjectOpenRebindsTheCallingWindow) {
  const std::string a = folder("a"), b = folder("b");
  harness.call("project_open", {{"path", a}});
  // Marks the record of `a` so the end of the test can show that moving the window to `b` leaves
  // it alone.
  ASSERT_TRUE(projects_touch(temp.store(), a, 5));
  harness.clear_events();
  EXPECT_EQ(harness.call("project_open", {{"path", b}}).json(), info(b));
  harness.shell().drain_main();
  EXPECT_EQ(harness.shell().title("main"), b + " — Korvane");
  EXPECT_EQ(projects->get("main"), (ProjectInfo{b, false}));
  EXPECT_EQ(registry->entries(), (Entries{{"main", b}}));
  ASSERT_EQ(opened_events().size(), 1u);
  EXPECT_EQ(opened_events()[0].payload, info(b));
  EXPECT_EQ(last_opened(a), 5);
}

TEST_F(ProjectOpening, ProjectOpenBindsAFolderShownByAnotherWindowToo) {
  const std::string a = folder("a");
  // Unlike `project_open_window`, `project_open` binds the calling window even if another one
  // shows the folder, so both labels end up with `a`.
  registry->set("x", a);
  EXPECT_TRUE(harness.call("project_open", {{"path", a}}, "main").ok());
  EXPECT_EQ(registry->entries(), (Entries{{"main", a}, {"x", a}}));
  EXPECT_EQ(opened_events().size(), 1u);
  EXPECT_EQ(opened_events()[0].label, "main");
}

TEST_F(ProjectOpening, ProjectCurrentAnswersTheCallingWindowsProject) {
  EXPECT_EQ(harness.call("project_current").json(), nullptr);
  projects->set("main", {"/p", true});
  EXPECT_EQ(harness.call("project_current").json(), info("/p", true));
  // A label with no project gets null rather than an error; a missing projects state, below, is
  // what makes the call fail.
  EXPECT_EQ(harness.call("project_current", json::object(), "outra").json(), nullptr);
  CommandHarness bare;
  EXPECT_FALSE(bare.call("project_current").ok());
}

TEST_F(ProjectOpening, GitInitMakesARepositoryAndBindsIt) {
  const std::string a = folder("a");
  EXPECT_EQ(harness.call("project_git_init", {{"path", a + " "}}).json(), info(a, true));
  EXPECT_TRUE(fs::exists(fs::path(a) / ".git"));
  EXPECT_EQ(projects->get("main"), (ProjectInfo{a, true}));
  EXPECT_EQ(opened_events().size(), 1u);
  EXPECT_EQ(last_opened(a), -1) << "git init does not record the folder";
  EXPECT_EQ(harness.call("project_git_init", {{"path", a}}).json(), info(a, true)) << "a repository again";
}

TEST_F(ProjectOpening, GitInitOfAFolderShownInAnotherWindowLeavesTheCallerOnItsProject) {
  const std::string p = folder("p"), idea = folder("ideia");
  // "main" is busy with `p` and a second window shows the other folder, but has no project info
  // yet. The command called from "main" must update that second window and send the event there.
  registry->set("main", p);
  projects->set("main", ProjectInfo{p, false});
  registry->set("project-ideia", idea);
  ASSERT_EQ(harness.shell().build_window(WindowRecord{"project-ideia", idea + " — Korvane"}), std::nullopt);
  harness.call("project_git_init", {{"path", idea}}, "main");
  harness.shell().drain_main();
  EXPECT_EQ(registry->entries(), (Entries{{"main", p}, {"project-ideia", idea}}));
  EXPECT_EQ(projects->get("main"), (ProjectInfo{p, false}));
  EXPECT_EQ(projects->get("project-ideia"), (ProjectInfo{idea, true})) << "the window showing it learns it has git now";
  const auto opened = opened_events();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].label, std::optional<std::string>("project-ideia"));
}

TEST_F(ProjectOpening, AWindowClosedWhileItsProjectWasBeingBoundStaysGone) {
  const std::string a = folder("a");
  // Stands for the window closing before the binding is written. The command still answers with
  // the project, but must not bring the label back or send an event to it.
  registry->remove("main");
  EXPECT_EQ(harness.call("project_open", {{"path", a}}, "main").json(), info(a));
  EXPECT_TRUE(registry->entries().empty());
  EXPECT_EQ(projects->get("main"), std::nullopt);
  EXPECT_TRUE(opened_events().empty());
}

TEST_F(ProjectOpening, GitInitFailuresNameTheFolder) {
  const std::string a = folder("a");
  // A plain `.git` file that does not point to a repository makes git stop with exit code 128.
  std::ofstream(fs::path(a) / ".git") << "isto não aponta para um repositório\n";
  const std::string failed = harness.call("project_git_init", {{"path", a}}).error();
  // `rfind` with position 0 tests that the text starts this way. What follows is git's own
  // message, so just the word "fatal" is looked for in it.
  EXPECT_EQ(failed.rfind("`git init` falhou em `" + a + "` (exit code: 128): ", 0), 0u) << failed;
  EXPECT_NE(failed.find("fatal"), std::string::npos) << failed;

  const std::string b = folder("b");
  // Points PATH at a folder that was not created, so git cannot be found. This comes after the
  // first half, which needs the real program to run and fail.
  temp.env().set("PATH", (temp.env().root() / "sem-programas").string());
  EXPECT_EQ(harness.call("project_git_init", {{"path", b}}).error(),
            "não foi possível executar `git init` em `" + b + "`: git não encontrado em nenhuma pasta absoluta do PATH");
  EXPECT_EQ(projects->get("main"), std::nullopt);
  EXPECT_TRUE(opened_events().empty());
}

}  // namespace
}  // namespace korvane
