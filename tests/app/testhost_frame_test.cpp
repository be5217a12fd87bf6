// The program's set-up, exit and single instance, seen from outside: korvane-testhost runs the
// same assembly, set-up and exit path as the desktop program, over the loopback host.
#include <signal.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "project/window_label.h"
#include "support/eventually.h"
#include "support/program_process.h"
#include "support/stopped_core_input.h"
#include "support/temp_env.h"
#include "support/testhost_client.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ProgramProcess;
using testing::TestHostClient;

// The tests run this binary in place, and LoneTestHost takes its own copy of it from the same
// path.
const fs::path kTestHost = fs::path(KORVANE_BUILD_DIR) / "korvane-testhost";


// The environment of one program run: isolated folders and the stand-in core's received lines.
class TestHostFrame : public ::testing::Test {
 protected:
  // Programs are launched from the test bodies, after this has run, so each launch finds these
  // values already set.
  TestHostFrame() {
    env.set("KORVANE_CORE_LOG", core_log().string());
    env.set("KORVANE_CORE_SCENARIO", std::nullopt);
    env.set("KORVANE_HARNESS_ROOT", (env.root() / "harness").string());
    env.set("KORVANE_TESTHOST_PORT", std::nullopt);
  }
  fs::path core_log() const { return env.root() / "core-received.log"; }
  fs::path gui_pid() const { return env.data_dir() / "gui.pid"; }
  // The folder is created first because canonical fails on a path that does not exist. The
  // resolved form is what the tests compare with the project paths the program reports, which
  // would differ if the temporary root were reached through a symbolic link.
  fs::path folder(const std::string& name) {
    fs::create_directories(env.root() / name);
    return fs::canonical(env.root() / name);
  }

  // As a member of the fixture it outlives the programs a test body holds as locals, so those are
  // destroyed before their folders and settings.
  testing::TempEnv env;
};

// A copy of the test host alone in a folder, so that no core lies beside it.
struct LoneTestHost {
  // Must stay declared before program, whose initialiser reads it.
  fs::path dir = testing::make_temp_dir("korvane-lone-");
  fs::path program = dir / "korvane-testhost";
  // A hard link cannot cross file systems, so a failed link falls back to a full copy. The error
  // code keeps the first failure from throwing, while a failed copy still throws and fails the
  // test.
  LoneTestHost() {
    std::error_code ec;
    fs::create_hard_link(kTestHost, program, ec);
    if (ec) fs::copy_file(kTestHost, program);
  }
  // Removing a hard link drops only this name; the binary in the build folder keeps its own.
  ~LoneTestHost() { fs::remove_all(dir); }
};

TEST_F(TestHostFrame, FatalSetUpStepsEndWithExitCodeOneAndTheOthersAreReported) {
  // The state of gui.pid once the program has ended. HoldsTheEndedProcess expects the file to
  // outlive a fatal end, unlike an exit by signal, which removes it.
  enum class PidFile { Absent, HoldsTheEndedProcess, StaysADirectory };
  struct Case {
    const char* name;
    // Runs after the data directory has been emptied and its variable reset, so it can break
    // either one for its own case.
    std::function<void()> prepare;
    bool without_core;
    std::optional<int> exit_code;  // none: start-up goes on
    std::vector<std::string> stderr_holds;
    PidFile pid_file;
  };
  const fs::path below_file = env.root() / "arquivo" / "dados";
  // One failure is expected twice on standard error: first as the pid file's report, which does
  // not stop start-up, then as the fatal one. The path runs through the regular file "arquivo",
  // hence the system's "Not a directory".
  const std::string not_created = "não foi possível criar " + below_file.string() + ": Not a directory";
  const Case cases[] = {
      {"data directory below a file",
       [&] {
         std::ofstream(env.root() / "arquivo") << "x";
         env.set("KORVANE_DATA_DIR", below_file.string());
       },
       false, 1, {"[korvane] pidfile da GUI: " + not_created + "\n", "korvane: falha ao iniciar: " + not_created + "\n"},
       PidFile::Absent},
      {"korvane.sqlite is a directory", [&] { fs::create_directories(env.data_dir() / "korvane.sqlite"); }, false, 1,
       {"korvane: falha ao iniciar: "}, PidFile::HoldsTheEndedProcess},
      {"no core executable", [] {}, true, 1, {"korvane: falha ao iniciar: "}, PidFile::Absent},
      {"gui.pid is a directory", [&] { fs::create_directories(gui_pid()); }, false, std::nullopt,
       {"[korvane] pidfile da GUI: não foi possível gravar " + gui_pid().string() + ": Is a directory\n"},
       PidFile::StaysADirectory},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty data directory, because korvane.sqlite or gui.pid left as a
    // directory would make the following cases fail for the wrong reason. The variable is set
    // again since the first case points it elsewhere.
    fs::remove_all(env.data_dir());
    fs::create_directories(env.data_dir());
    env.set("KORVANE_DATA_DIR", env.data_dir().string());
    c.prepare();
    LoneTestHost lone;
    ProgramProcess host(c.without_core ? lone.program : kTestHost, {});
    ASSERT_TRUE(host.started());
    if (c.exit_code) {
      EXPECT_EQ(host.wait_exit(), c.exit_code) << host.err();
    } else {
      // Reaching the ready line proves that the pid file's failure was only reported; the program
      // must then still end normally on SIGTERM.
      EXPECT_TRUE(host.wait_out_line("KORVANE_TESTHOST_READY")) << host.err();
      host.signal(SIGTERM);
      EXPECT_EQ(host.wait_exit(), 0) << host.err();
    }
    // Checked after the exit, and as substrings, so other log lines may surround the expected
    // text.
    for (const auto& text : c.stderr_holds) EXPECT_NE(host.err().find(text), std::string::npos) << host.err();
    switch (c.pid_file) {
      case PidFile::Absent: EXPECT_FALSE(fs::exists(gui_pid())); break;
      case PidFile::HoldsTheEndedProcess: EXPECT_EQ(testing::read_file_text(gui_pid()), std::to_string(host.pid()) + "\n"); break;
      case PidFile::StaysADirectory: EXPECT_TRUE(fs::is_directory(gui_pid())); break;
    }
  }
}

TEST_F(TestHostFrame, ExitCancelsTheCoreAndLeavesNoProcessNorPidFile) {
  const fs::path project = folder("projeto");
  ProgramProcess host(kTestHost, {project.string()});
  auto ready = host.wait_out_line("KORVANE_TESTHOST_READY");
  ASSERT_TRUE(ready) << host.err();
  EXPECT_EQ(testing::read_file_text(gui_pid()), std::to_string(host.pid()) + "\n");
  TestHostClient served(*ready);
  // The path is pasted into the JSON text unescaped, so it must hold no quote or backslash.
  EXPECT_EQ(served.windows(), json::parse(R"([{"label":"main","title":")" + project.string() +
                                          R"( — Korvane","project":")" + project.string() + R"("}])"));
  // The command sleeps far longer than the test lasts, so its end can be put down to the program's
  // exit.
  auto terminal = served.call("pty_open", {{"options", {{"cwd", project.string()}, {"cmd", "sleep 600"}}}});
  ASSERT_TRUE(terminal);
  ASSERT_EQ(terminal->status, 200) << terminal->body;
  ASSERT_TRUE(testing::eventually([&] { return host.descendants().size() >= 2; })) << "the core and the terminal";
  // Taken while the host still runs: once it ends, any survivors get another parent and could no
  // longer be found as its descendants.
  const auto children = host.descendants();

  // Holding the core before it has read core.init would leave that line among the unread input,
  // and the exact comparison below would fail.
  ASSERT_TRUE(testing::eventually([&] { return testing::read_file_text(core_log()).find("core.init") != std::string::npos; }))
      << "the core reads its input";
  auto core = testing::stand_in_core_pid(core_log());
  ASSERT_TRUE(core);
  // The hold must be in place before the signal, or the core could read the cancel line and leave
  // nothing to inspect.
  testing::StoppedCoreInput core_input(*core);
  ASSERT_TRUE(core_input.held());

  host.signal(SIGTERM);
  ASSERT_EQ(host.wait_exit(), 0) << host.err();
  EXPECT_EQ(core_input.unread(), "{\"type\":\"core.cancelAll\"}\n") << "the cancel is the core's last input";
  // These are not children of the test process, so it cannot wait on them and polls until each is
  // gone.
  for (pid_t child : children)
    EXPECT_TRUE(testing::eventually([&] { return !testing::process_alive(child); })) << "process " << child;
  EXPECT_FALSE(fs::exists(gui_pid()));
}

TEST_F(TestHostFrame, InterruptAndHangUpEndTheProgramThroughTheSameExitPath) {
  for (int signal_number : {SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    // A log left by the SIGINT round would satisfy the SIGHUP round's wait for core.init at once,
    // before the new core had read anything. In the first round there is nothing to remove, which
    // is no error.
    fs::remove(core_log());
    fs::remove(core_log().string() + ".env");
    ProgramProcess host(kTestHost, {});
    ASSERT_TRUE(host.wait_out_line("KORVANE_TESTHOST_READY")) << host.err();
    ASSERT_TRUE(fs::exists(gui_pid()));
    ASSERT_TRUE(testing::eventually([&] { return testing::read_file_text(core_log()).find("core.init") != std::string::npos; }))
        << "the core reads its input";
    auto core = testing::stand_in_core_pid(core_log());
    ASSERT_TRUE(core);
    testing::StoppedCoreInput core_input(*core);
    ASSERT_TRUE(core_input.held());
    host.signal(signal_number);
    EXPECT_EQ(host.wait_exit(), 0) << host.err();
    EXPECT_FALSE(fs::exists(gui_pid()));
    EXPECT_EQ(core_input.unread(), "{\"type\":\"core.cancelAll\"}\n");
    EXPECT_TRUE(testing::eventually([&] { return !testing::process_alive(*core); }));
  }
}

TEST_F(TestHostFrame, ALaterLaunchBringsItsFolderIntoTheRunningProgram) {
  ProgramProcess running(kTestHost, {});
  auto ready = running.wait_out_line("KORVANE_TESTHOST_READY");
  ASSERT_TRUE(ready) << running.err();
  TestHostClient served(*ready);
  const fs::path relative = folder("relativa"), other = folder("outra");
  // Launches from the temporary root, so "relativa" means the folder there. Waiting for each
  // launch to end before the next one starts fixes the order of the hand-overs.
  const auto later = [&](const std::vector<std::string>& args) {
    ProgramProcess launch(kTestHost, args, env.root());
    EXPECT_EQ(launch.wait_exit(), 0) << launch.err();
    EXPECT_EQ(launch.out(), "") << "a later launch serves nothing";
  };
  const auto window = [](const std::string& label, const fs::path& project) {
    return json{{"label", label}, {"title", project.string() + " — Korvane"}, {"project", project.string()}};
  };

  // The running program has no project yet, so the first folder goes into the window "main"
  // instead of opening a second one.
  later({"relativa"});
  EXPECT_TRUE(testing::eventually([&] { return served.windows() == json::array({window("main", relative)}); }))
      << served.windows();

  // The folder is never created. The launch itself still ends with 0; the running program is the
  // one that reports the full path.
  later({"faltando"});
  EXPECT_TRUE(running.wait_err("[korvane] pasta `" + (env.root() / "faltando").string() + "` não encontrada: "))
      << running.err();

  later({other.string()});
  // JSON arrays compare in order, so the windows must be listed in the order they were opened.
  const json both = json::array({window("main", relative), window(project_window_base_label(other.string()), other)});
  EXPECT_TRUE(testing::eventually([&] { return served.windows() == both; })) << served.windows();

  // Hand-overs are taken in order: once the third folder's window is there, the two launches
  // before it have been handled without a window of their own.
  later({"./relativa/"});
  // Neither a folder already open, spelled differently, nor a launch without arguments may add a
  // window: after five launches that named a folder and this one, exactly three windows are
  // expected.
  later({});
  const fs::path third = folder("terceira");
  later({third.string()});
  json all = both;
  all.push_back(window(project_window_base_label(third.string()), third));
  EXPECT_TRUE(testing::eventually([&] { return served.windows() == all; })) << served.windows();

  running.signal(SIGTERM);
  EXPECT_EQ(running.wait_exit(), 0) << running.err();
}

}  // namespace
}  // namespace korvane
