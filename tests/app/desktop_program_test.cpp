// The desktop program as a user runs it, in a real window system. Needs a display: it runs under
// Xvfb from scripts/tests.d/desktop-smoke (KORVANE_DESKTOP_SMOKE=1) and is skipped elsewhere.
#include <signal.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string_view>

#include <gtest/gtest.h>

#include "log/app_log.h"
#include "shell/desktop/inspector_environment.h"
#include "project/window_label.h"
#include "support/eventually.h"
#include "support/git_servers.h"
#include "support/program_process.h"
#include "support/temp_env.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::ProgramProcess;
using namespace std::chrono_literals;

// The environment of a desktop program run by a test: its core records what it receives.
void isolate_desktop_program(testing::TempEnv& env) {
  env.set("KORVANE_CORE_LOG", (env.root() / "core-received.log").string());
  env.set("KORVANE_CORE_SCENARIO", std::nullopt);
  env.set("KORVANE_HARNESS_ROOT", (env.root() / "harness").string());
  env.set("KORVANE_GUI_DETACHED", std::nullopt);
}

// Whether the page of the window `label` has started, as the program's log says.
bool page_started(const fs::path& log, const std::string& label) {
  return testing::eventually(
      [&] { return testing::read_file_text(log).find("[ui] interface iniciada na janela " + label) != std::string::npos; },
      120s);
}

// The names of every window on the screen, as the window system lists them.
std::string window_names() {
  std::unique_ptr<FILE, decltype(&pclose)> list(popen("LC_ALL=C.UTF-8 xwininfo -root -tree 2>/dev/null", "r"), &pclose);
  std::string names;
  char buffer[4096];
  while (list && fgets(buffer, sizeof buffer, list.get()) != nullptr) names += buffer;
  return names;
}

// The program's and WebKit's windows other than the one titled `title` and GDK's 10x10 leader
// windows: the windows an inspector opens, one line each.
std::string inspector_windows(const std::string& title) {
  std::istringstream lines(window_names());
  std::string line;
  std::string found;
  while (std::getline(lines, line)) {
    const bool ours = line.find("(\"com.korvane.app\"") != std::string::npos || line.find("(\"WebKitWebProcess\"") != std::string::npos;
    if (!ours || line.find("\"" + title + "\"") != std::string::npos || line.find(" 10x10+") != std::string::npos) continue;
    found += line + "\n";
  }
  return found;
}

// The folder the program opens in a test: "projeto" in the test's own root, by its canonical path.
fs::path project_folder(const testing::TempEnv& env) {
  fs::create_directories(env.root() / "projeto");
  return fs::canonical(env.root() / "projeto");
}

// Whether the program's window shows the page for `project`: the log says the page started and
// the window system lists the window by its title.
bool shows_its_page(const fs::path& log, const fs::path& project) {
  return page_started(log, "main") &&
         testing::eventually([&] { return window_names().find("\"" + project.string() + " — Korvane\"") != std::string::npos; });
}

// The processes `running` started whose environment holds one of `variables`, one "NAME in
// process PID" line each.
template <std::size_t N>
std::string inheriting(const ProgramProcess& running, const std::array<std::string_view, N>& variables) {
  std::string found;
  for (pid_t child : running.descendants()) {
    const std::string entries = '\0' + testing::read_file_text("/proc/" + std::to_string(child) + "/environ");
    for (const auto name : variables)
      if (entries.find('\0' + std::string(name) + "=") != std::string::npos)
        found += std::string(name) + " in process " + std::to_string(child) + "\n";
  }
  return found;
}

TEST(DesktopProgram, OpensItsFolderTakesALaterLaunchsFolderAndLeavesNothingAtExit) {
  if (std::getenv("KORVANE_DESKTOP_SMOKE") == nullptr) GTEST_SKIP() << "runs under Xvfb from scripts/tests.d/desktop-smoke";
  testing::TempEnv env;
  isolate_desktop_program(env);
  const fs::path core_log = env.root() / "core-received.log";
  fs::create_directories(env.root() / "projeto");
  fs::create_directories(env.root() / "outra");
  const fs::path project = fs::canonical(env.root() / "projeto");
  const fs::path other = fs::canonical(env.root() / "outra");
  const fs::path program = fs::path(KORVANE_BUILD_DIR) / "korvane";
  const fs::path log = app_log_path(env.data_dir());

  ProgramProcess running(program, {project.string()});
  ASSERT_TRUE(running.started());
  ASSERT_TRUE(page_started(log, "main")) << running.err() << testing::read_file_text(log);
  EXPECT_TRUE(testing::eventually([&] { return window_names().find("\"" + project.string() + " — Korvane\"") != std::string::npos; }))
      << window_names();
  EXPECT_EQ(testing::read_file_text(env.data_dir() / "gui.pid"), std::to_string(running.pid()) + "\n");

  ProgramProcess later(program, {"outra"}, env.root());
  EXPECT_EQ(later.wait_exit(), 0) << later.err();
  EXPECT_TRUE(page_started(log, project_window_base_label(other.string()))) << running.err() << testing::read_file_text(log);
  EXPECT_TRUE(testing::eventually([&] { return window_names().find("\"" + other.string() + " — Korvane\"") != std::string::npos; }))
      << window_names();

  const auto children = running.descendants();
  EXPECT_FALSE(children.empty()) << "the core runs";
  running.signal(SIGTERM);
  ASSERT_EQ(running.wait_exit(), 0) << running.err();
  const std::string received = testing::read_file_text(core_log);
  ASSERT_GE(received.size(), 26u);
  EXPECT_EQ(received.substr(received.size() - 26), "{\"type\":\"core.cancelAll\"}\n");
  EXPECT_FALSE(fs::exists(env.data_dir() / "gui.pid"));
  for (pid_t child : children)
    EXPECT_TRUE(testing::eventually([&] { return !testing::process_alive(child); })) << "process " << child;
}

// A WebKitGTK variable a developer exported for another program, or that a WebDriver sets, would
// open an inspector port through which any local user drives the page and its bridge.
TEST(DesktopProgram, OpensNoRemoteInspectorPortWhateverItsEnvironmentSays) {
  if (std::getenv("KORVANE_DESKTOP_SMOKE") == nullptr) GTEST_SKIP() << "runs under Xvfb from scripts/tests.d/desktop-smoke";
  for (const auto name : kRemoteInspectorVariables) {
    const std::string variable(name);
    SCOPED_TRACE(variable);
    testing::TempEnv env;
    isolate_desktop_program(env);
    const std::string address = "127.0.0.1:" + std::to_string(testing::free_loopback_port());
    env.set(variable, address);
    const fs::path project = project_folder(env);
    const fs::path log = app_log_path(env.data_dir());

    ProgramProcess running(fs::path(KORVANE_BUILD_DIR) / "korvane", {project.string()});
    ASSERT_TRUE(running.started());
    ASSERT_TRUE(shows_its_page(log, project)) << running.err() << testing::read_file_text(log) << window_names();
    const int port = std::stoi(address.substr(address.rfind(':') + 1));
    EXPECT_FALSE(testing::accepts_loopback_connections(port)) << "an inspector listens on " << address;
    const std::string logged = testing::read_file_text(log);
    EXPECT_NE(logged.find("[korvane] inspetor remoto não aberto: ignoradas " + variable + "\n"), std::string::npos) << logged;
    EXPECT_EQ(logged.find(address), std::string::npos) << "the variable's value is logged";
    // WebKit's own processes and the core inherit nothing that opens one either.
    EXPECT_EQ(inheriting(running, kRemoteInspectorVariables), "");

    running.signal(SIGTERM);
    EXPECT_EQ(running.wait_exit(), 0) << running.err();
  }
}

// GTK's interactive inspector changes any property of the program's widgets, the web view's
// settings (and with them WebKit's inspector) included; WebKit's web process, were it to inherit
// the variables, would open one of its own.
TEST(DesktopProgram, OpensNoGtkInspectorWhateverItsEnvironmentSays) {
  if (std::getenv("KORVANE_DESKTOP_SMOKE") == nullptr) GTEST_SKIP() << "runs under Xvfb from scripts/tests.d/desktop-smoke";
  const char* display = std::getenv("DISPLAY");
  ASSERT_NE(display, nullptr);
  testing::TempEnv env;
  isolate_desktop_program(env);
  env.set("GTK_DEBUG", "interactive");
  env.set("GTK_INSPECTOR_DISPLAY", display);
  const fs::path project = project_folder(env);
  const fs::path log = app_log_path(env.data_dir());

  ProgramProcess running(fs::path(KORVANE_BUILD_DIR) / "korvane", {project.string()});
  ASSERT_TRUE(running.started());
  ASSERT_TRUE(shows_its_page(log, project)) << running.err() << testing::read_file_text(log) << window_names();
  EXPECT_EQ(inspector_windows(project.string() + " — Korvane"), "") << window_names();
  const std::string logged = testing::read_file_text(log);
  EXPECT_NE(logged.find("[korvane] inspetor do GTK não aberto: ignoradas GTK_DEBUG, GTK_INSPECTOR_DISPLAY\n"), std::string::npos)
      << logged;
  EXPECT_EQ(inheriting(running, kGtkInspectorVariables), "");

  running.signal(SIGTERM);
  EXPECT_EQ(running.wait_exit(), 0) << running.err();
}

}  // namespace
}  // namespace korvane
