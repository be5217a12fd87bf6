// The way back after an update: a restart whose exec fails and a new version whose set-up
// fails put the version it replaced back byte for byte and start that; a new version whose
// set-up ends discards it. The exec is stood in by a recorder: these tests never replace the
// test process.
#include <gtest/gtest.h>

#include <filesystem>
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

  std::vector<ExecCall> calls_;
};

TEST_F(UpdateConfirmation, AFailedRestartPutsTheOldVersionBackByteForByteAndStartsIt) {
  const auto old = testing::snapshot(install_);
  const auto beside = testing::names_in(install_.parent_path());
  install("2.1.0");
  const auto fresh = testing::snapshot(install_);

  CommandHarness harness;
  harness.add_state(std::make_shared<RestartRequest>(failing_exec()));
  request_restart(harness.app(), install_ / "korvane");
  EXPECT_FALSE(restart_if_requested(harness.app())) << "neither start went through the stand-in";

  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[0].program, install_ / "korvane");
  EXPECT_EQ(calls_[0].folder, fresh) << "the new version is tried first";
  EXPECT_EQ(calls_[1].program, install_ / "korvane");
  EXPECT_EQ(calls_[1].folder, old) << "then the old one, back in its place";
  EXPECT_EQ(testing::snapshot(install_), old);
  EXPECT_EQ(testing::names_in(install_.parent_path()), beside) << "nothing of the update is left beside it";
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

TEST_F(UpdateConfirmation, AGoodStartDiscardsThePreviousVersion) {
  const auto beside = testing::names_in(install_.parent_path());
  install("2.1.0");
  const auto fresh = testing::snapshot(install_);
  env_.set("KORVANE_CORE_LOG", (env_.root() / "core-received.log").string());
  env_.set("KORVANE_CORE_SCENARIO", std::nullopt);
  env_.set("KORVANE_HARNESS_ROOT", (env_.root() / "harness").string());

  CommandHarness harness;
  EXPECT_TRUE(set_up_installed_program(harness.app(), std::nullopt, installed_as("2.1.0")));
  exit_cleanup(harness.app());
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(testing::snapshot(install_), fresh);
  EXPECT_EQ(testing::names_in(install_.parent_path()), beside) << "the previous version and its record are gone";
}

}  // namespace
}  // namespace korvane
