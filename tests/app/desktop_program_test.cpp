// The desktop program as a user runs it, in a real window system. Needs a display: it runs under
// Xvfb from scripts/tests.d/desktop-smoke (KORVANE_DESKTOP_SMOKE=1) and is skipped elsewhere.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "log/app_log.h"
#include "project/window_label.h"
#include "support/eventually.h"
#include "support/program_process.h"
#include "support/temp_env.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::ProgramProcess;
using namespace std::chrono_literals;


// The names of every window on the screen, as the window system lists them.
std::string window_names() {
  std::unique_ptr<FILE, decltype(&pclose)> list(popen("LC_ALL=C.UTF-8 xwininfo -root -tree 2>/dev/null", "r"), &pclose);
  std::string names;
  char buffer[4096];
  while (list && fgets(buffer, sizeof buffer, list.get()) != nullptr) names += buffer;
  return names;
}

TEST(DesktopProgram, OpensItsFolderTakesALaterLaunchsFolderAndLeavesNothingAtExit) {
  if (std::getenv("KORVANE_DESKTOP_SMOKE") == nullptr) GTEST_SKIP() << "runs under Xvfb from scripts/tests.d/desktop-smoke";
  testing::TempEnv env;
  const fs::path core_log = env.root() / "core-received.log";
  env.set("KORVANE_CORE_LOG", core_log.string());
  env.set("KORVANE_CORE_SCENARIO", std::nullopt);
  env.set("KORVANE_HARNESS_ROOT", (env.root() / "harness").string());
  env.set("KORVANE_GUI_DETACHED", std::nullopt);
  fs::create_directories(env.root() / "projeto");
  fs::create_directories(env.root() / "outra");
  const fs::path project = fs::canonical(env.root() / "projeto");
  const fs::path other = fs::canonical(env.root() / "outra");
  const fs::path program = fs::path(KORVANE_BUILD_DIR) / "korvane";
  const fs::path log = app_log_path(env.data_dir());
  const auto page_started = [&](const std::string& label) {
    return testing::eventually([&] { return testing::read_file_text(log).find("[ui] interface iniciada na janela " + label) != std::string::npos; },
                               120s);
  };

  ProgramProcess running(program, {project.string()});
  ASSERT_TRUE(running.started());
  ASSERT_TRUE(page_started("main")) << running.err() << testing::read_file_text(log);
  EXPECT_TRUE(testing::eventually([&] { return window_names().find("\"" + project.string() + " — Korvane\"") != std::string::npos; }))
      << window_names();
  EXPECT_EQ(testing::read_file_text(env.data_dir() / "gui.pid"), std::to_string(running.pid()) + "\n");

  ProgramProcess later(program, {"outra"}, env.root());
  EXPECT_EQ(later.wait_exit(), 0) << later.err();
  EXPECT_TRUE(page_started(project_window_base_label(other.string()))) << running.err() << testing::read_file_text(log);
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

}  // namespace
}  // namespace korvane
