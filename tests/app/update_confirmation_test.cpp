// The way back after an update: a new version that ends before saying it started, or cannot be
// started, and one whose set-up fails put the version it replaced back byte for byte and start
// that; a new version that says it started is left running, and discards the previous version
// once its page has shown. Replacing this process is stood in by a recorder: these tests never
// replace the test process.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/exit_cleanup.h"
#include "app/restart.h"
#include "app/update_confirmation.h"
#include "support/command_harness.h"
#include "updater/updater_fixture.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::CommandHarness;

// What a stand-in exec saw: the program asked for and the installation folder at that moment.
struct ExecCall {
  fs::path program;
  std::map<std::string, std::string> folder;
};

class UpdateConfirmation : public testing::UpdaterTest {
 protected:
  // An exec that fails like a program the system cannot run, recording each call.
  ProgramExec failing_exec() {
    return [this](const fs::path& program) {
      calls_.push_back(ExecCall{program, testing::snapshot(program.parent_path())});
      return std::string("Exec format error");
    };
  }
  InstalledProgram installed_as(const std::string& version) {
    return InstalledProgram{install_, "korvane", version, failing_exec()};
  }
  // The set-up sequence fails at the store: a folder stands where the database file goes.
  void make_set_up_fail() { fs::create_directories(env_.data_dir() / "korvane.sqlite"); }
  // Replaces the installed program (the new version's) with `content`.
  void write_new_program(const std::string& content) {
    std::ofstream(install_ / "korvane", std::ios::trunc) << content;
    fs::permissions(install_ / "korvane", fs::perms(0755));
  }

  std::vector<ExecCall> calls_;
};

TEST_F(UpdateConfirmation, ANewVersionThatEndsBeforeSayingItStartedIsReplacedByTheOldOne) {
  struct Row {
    const char* name;
    std::string program;  // the new version's `korvane`
  };
  const std::vector<Row> rows = {
      {"it ends at once", "#!/bin/sh\necho korvane 2.1.0\n"},
      {"it dies by a signal, as a crash in the window system's start does", "#!/bin/sh\nkill -SEGV $$\n"},
      {"it closes the channel without a word", "#!/bin/sh\nexec 3>&-\nsleep 0.2\n"},
      {"it cannot be started", "MZ not for this machine"},
  };
  const auto old = testing::snapshot(install_);
  const auto beside = testing::names_in(install_.parent_path());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    calls_.clear();
    install("2.1.0");
    write_new_program(row.program);
    const auto fresh = testing::snapshot(install_);

    CommandHarness harness;
    harness.add_state(std::make_shared<RestartRequest>(failing_exec()));
    request_restart(harness.app(), install_ / "korvane");
    const auto restart = requested_restart(harness.app());
    ASSERT_TRUE(restart);
    EXPECT_FALSE(restart_into_installed_program(*restart)) << "the old version's start went through the stand-in";

    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].program, install_ / "korvane");
    EXPECT_EQ(calls_[0].folder, old) << "the old version is back in its place when it is started";
    EXPECT_EQ(testing::snapshot(install_), old);
    EXPECT_EQ(testing::names_in(install_.parent_path()), beside) << "nothing of the update is left beside it";
    EXPECT_NE(fresh, old);
  }
}

TEST_F(UpdateConfirmation, ANewVersionThatSaysItStartedRunsOn) {
  install("2.1.0");
  // It says so on the descriptor it was given.
  write_new_program("#!/bin/sh\nprintf 1 >&\"$KORVANE_START_CONFIRMATION_FD\"\n");
  const auto fresh = testing::snapshot(install_);
  const auto beside = testing::names_in(install_.parent_path());

  CommandHarness harness;
  harness.add_state(std::make_shared<RestartRequest>(failing_exec()));
  request_restart(harness.app(), install_ / "korvane");
  const auto restart = requested_restart(harness.app());
  ASSERT_TRUE(restart);
  EXPECT_TRUE(restart_into_installed_program(*restart));
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(testing::snapshot(install_), fresh);
  EXPECT_EQ(testing::names_in(install_.parent_path()), beside) << "the previous version is the new one's to discard";
}

TEST_F(UpdateConfirmation, ANewVersionWhoseSetUpFailsPutsTheOldOneBack) {
  const auto old = testing::snapshot(install_);
  const auto beside = testing::names_in(install_.parent_path());
  install("2.1.0");
  const auto fresh = testing::snapshot(install_);
  const auto beside_after_install = testing::names_in(install_.parent_path());
  make_set_up_fail();

  {
    SCOPED_TRACE("another version finds the update: not its own to undo");
    CommandHarness harness;
    EXPECT_FALSE(set_up_installed_program(harness.app(), std::nullopt, installed_as("2.0.0")));
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(testing::snapshot(install_), fresh);
    EXPECT_EQ(testing::names_in(install_.parent_path()), beside_after_install);
  }
  {
    SCOPED_TRACE("the version the update installed goes back");
    CommandHarness harness;
    EXPECT_FALSE(set_up_installed_program(harness.app(), std::nullopt, installed_as("2.1.0")));
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].program, install_ / "korvane");
    EXPECT_EQ(calls_[0].folder, old);
    EXPECT_EQ(testing::snapshot(install_), old);
    EXPECT_EQ(testing::names_in(install_.parent_path()), beside);
  }
}

// The previous version stays through the set-up (the window may still fail to start) and goes
// once the page has shown, when the process that installed the update is told.
TEST_F(UpdateConfirmation, TheShownPageConfirmsTheStartAndDiscardsThePreviousVersion) {
  const auto beside = testing::names_in(install_.parent_path());
  install("2.1.0");
  const auto fresh = testing::snapshot(install_);
  const auto beside_after_install = testing::names_in(install_.parent_path());
  env_.set("KORVANE_CORE_LOG", (env_.root() / "core-received.log").string());
  env_.set("KORVANE_CORE_SCENARIO", std::nullopt);
  env_.set("KORVANE_HARNESS_ROOT", (env_.root() / "harness").string());
  int channel[2];
  ASSERT_EQ(::pipe2(channel, O_CLOEXEC), 0);

  CommandHarness harness;
  EXPECT_TRUE(set_up_installed_program(harness.app(), std::nullopt, installed_as("2.1.0")));
  EXPECT_EQ(testing::names_in(install_.parent_path()), beside_after_install) << "kept through the set-up";
  StartConfirmation confirmation(installed_as("2.1.0"), channel[1]);
  confirmation.confirm();
  confirmation.confirm();
  exit_cleanup(harness.app());

  char said[4] = {};
  EXPECT_EQ(::read(channel[0], said, sizeof said), 1) << "one word, then the end";
  EXPECT_EQ(said[0], '1');
  EXPECT_EQ(::read(channel[0], said, sizeof said), 0);
  ::close(channel[0]);
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(testing::snapshot(install_), fresh);
  EXPECT_EQ(testing::names_in(install_.parent_path()), beside) << "the previous version and its record are gone";
}

}  // namespace
}  // namespace korvane
