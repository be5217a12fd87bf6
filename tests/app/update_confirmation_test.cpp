// The way back after an update: a new version that ends before saying it started, does not say
// it within the limit, or cannot be started, one whose set-up fails, and one started after an
// earlier start of it ended without confirming put the version it replaced back byte for byte
// and start that; a roll-back that finds another version kept puts nothing back; a new version
// that says it started is left running, and discards the previous version once its page has
// shown. Replacing this process is stood in by a recorder: these tests never replace the test
// process.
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
#include "platform/process_identity.h"
#include "support/command_harness.h"
#include "support/eventually.h"
#include "support/program_process.h"
#include "updater/previous_installation.h"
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

// The list of versions undone beside the installation.
constexpr const char* kUndone = ".Korvane.undone.json";

class UpdateConfirmation : public testing::UpdaterTest {
 protected:
  // An exec that fails like a program the system cannot run, recording each call.
  ProgramExec failing_exec() {
    return [this](const fs::path& program) {
      calls_.push_back(ExecCall{program, testing::snapshot(program.parent_path())});
      return std::string("Exec format error");
    };
  }
  InstalledProgram installed_as(const std::string& version, bool started_by_installer = false) {
    return InstalledProgram{install_, "korvane", version, failing_exec(), started_by_installer};
  }
  // The new version did not confirm itself: the one it replaced goes back, as its next start would.
  void undo_update() {
    auto lock = UpdateLock::for_update(install_);
    ASSERT_TRUE(lock) << lock.error();
    auto restored = restore_previous_installation(install_, *lock);
    ASSERT_TRUE(restored) << restored.error();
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
  auto beside = testing::names_in(install_.parent_path());
  beside.insert(kUndone);  // the version that did not start is not offered again
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    calls_.clear();
    install("2.1.0");
    write_new_program(row.program);
    const auto fresh = testing::snapshot(install_);

    CommandHarness harness;
    harness.add_state(std::make_shared<RestartRequest>(failing_exec()));
    request_restart(harness.app(), install_ / "korvane");
    auto restart = requested_restart(harness.app());
    ASSERT_TRUE(restart);
    EXPECT_FALSE(restart_into_installed_program(std::move(*restart))) << "the old version's start went through the stand-in";

    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].program, install_ / "korvane");
    EXPECT_EQ(calls_[0].folder, old) << "the old version is back in its place when it is started";
    EXPECT_EQ(testing::snapshot(install_), old);
    EXPECT_EQ(testing::names_in(install_.parent_path()), beside) << "nothing of the update is left beside it";
    EXPECT_NE(fresh, old);
  }
}

// As a new version whose window system hangs at its start: it neither says it started nor ends.
TEST_F(UpdateConfirmation, ANewVersionThatDoesNotSayItStartedInTimeIsEndedWithItsGroupAndReplacedByTheOldOne) {
  const auto old = testing::snapshot(install_);
  auto beside = testing::names_in(install_.parent_path());
  beside.insert(kUndone);
  install("2.1.0");
  const fs::path helper = env_.root() / "helper.pid";
  // A process it starts stays in its group, as a web process of the window does.
  write_new_program("#!/bin/sh\nsleep 600 &\necho $! >'" + helper.string() + "'\nexec sleep 600\n");

  CommandHarness harness;
  harness.add_state(std::make_shared<RestartRequest>(failing_exec(), std::chrono::seconds(3)));
  request_restart(harness.app(), install_ / "korvane");
  auto restart = requested_restart(harness.app());
  ASSERT_TRUE(restart);
  EXPECT_FALSE(restart_into_installed_program(std::move(*restart)));

  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].folder, old) << "the old version is back in its place when it is started";
  EXPECT_EQ(testing::snapshot(install_), old);
  EXPECT_EQ(testing::names_in(install_.parent_path()), beside);
  const std::int64_t helper_pid = std::stoll(testing::read_file_text(helper));
  EXPECT_TRUE(testing::eventually([&] { return !running_process(helper_pid); })) << "its whole group has ended";
}

// The process that installed the update waits for the word, or is gone; each real start of the
// unconfirmed version is recorded, and one that finds an earlier start ended without the word
// goes back to the version the update replaced.
TEST_F(UpdateConfirmation, AStartAfterAnEarlierStartEndedWithoutConfirmingGoesBack) {
  testing::ProgramProcess other("/bin/sleep", {"600"});
  ASSERT_TRUE(other.started());
  std::optional<ProcessIdentity> running;
  ASSERT_TRUE(testing::eventually([&] { return (running = running_process(other.pid())).has_value(); }));
  ProcessIdentity ended = this_process_identity();
  ended.started += 1;  // this process's id, held earlier by a process that has ended
  ProcessIdentity other_boot = *running;
  other_boot.boot = "another boot";
  struct Row {
    const char* name;
    std::vector<ProcessIdentity> earlier;
    bool started_by_installer;
    bool goes_back;
  };
  const std::vector<Row> rows = {
      {"the first start", {}, false, false},
      {"an earlier start still runs", {*running}, false, false},
      {"an earlier start has ended", {*running, ended}, false, true},
      {"an earlier start was in another boot", {other_boot}, false, true},
      {"its installer started it and waits for it", {ended}, true, false},
  };
  const auto old = testing::snapshot(install_);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    calls_.clear();
    install("2.1.0");
    auto record = previous_installation(install_);
    ASSERT_TRUE(record);
    record->starts = row.earlier;
    ASSERT_TRUE(write_install_record(install_, *record));

    auto way_back = settle_unconfirmed_start(installed_as("2.1.0", row.started_by_installer));
    EXPECT_EQ(way_back.has_value(), row.goes_back);
    if (way_back) {
      return_to_previous_version(install_ / "korvane", failing_exec(), "2.1.0", *way_back);
      ASSERT_EQ(calls_.size(), 1u);
      EXPECT_EQ(calls_[0].folder, old);
      EXPECT_EQ(testing::snapshot(install_), old);
      continue;
    }
    auto starts = row.earlier;
    starts.push_back(this_process_identity());
    ASSERT_TRUE(previous_installation(install_));
    EXPECT_EQ(previous_installation(install_)->starts, starts) << "this start is recorded";
    undo_update();
  }
  {
    SCOPED_TRACE("a version no update awaits records nothing");
    const auto beside = testing::names_in(install_.parent_path());
    EXPECT_FALSE(settle_unconfirmed_start(installed_as("2.0.0")));
    EXPECT_EQ(testing::names_in(install_.parent_path()), beside);
  }
}

// An update killed between writing its record and exchanging the folders: the next start clears
// the record and the folder it kept, and goes on as the version in the folder.
TEST_F(UpdateConfirmation, AStartClearsTheRecordOfAnUpdateThatNeverExchangedTheFolders) {
  const fs::path parent = install_.parent_path();
  const auto beside = testing::names_in(parent);
  const auto old = testing::snapshot(install_);
  fs::rename(package_folder("2.1.0", "unswapped"), parent / ".Korvane.previous");
  ASSERT_TRUE(write_install_record(install_, InstallRecord{"2.0.0", "2.1.0", {}}));
  EXPECT_FALSE(settle_unconfirmed_start(installed_as("2.0.0")));
  EXPECT_TRUE(calls_.empty()) << "nothing is put back: nothing was exchanged";
  EXPECT_EQ(testing::names_in(parent), beside);
  EXPECT_EQ(testing::snapshot(install_), old);
}

// A start of the unconfirmed version that hangs before its window, holding the single-instance
// place, whose installer is gone: a later start ends it, only when it is a recorded start of that
// version that still runs, and answers the lock under which to go back.
TEST_F(UpdateConfirmation, AHungRecordedStartIsEndedByTheNextStart) {
  install("2.1.0");
  testing::ProgramProcess hung("/bin/sleep", {"600"});
  ASSERT_TRUE(hung.started());
  std::optional<ProcessIdentity> identity;
  ASSERT_TRUE(testing::eventually([&] { return (identity = running_process(hung.pid())).has_value(); }));
  testing::ProgramProcess stranger("/bin/sleep", {"600"});
  ASSERT_TRUE(stranger.started());
  auto record = previous_installation(install_);
  ASSERT_TRUE(record);
  record->starts = {*identity};
  ASSERT_TRUE(write_install_record(install_, *record));
  struct Row {
    const char* name;
    std::optional<std::int64_t> holder;
    std::string version;
  };
  const std::vector<Row> left_alone = {
      {"nobody listens", std::nullopt, "2.1.0"},
      {"the holder is no recorded start", stranger.pid(), "2.1.0"},
      {"this start is not the unconfirmed version", hung.pid(), "2.0.0"},
  };
  for (const auto& row : left_alone) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(end_hung_unconfirmed_start(installed_as(row.version), row.holder, std::chrono::milliseconds(0)));
    EXPECT_TRUE(running_process(hung.pid()));
    EXPECT_TRUE(running_process(stranger.pid()));
  }
  auto way_back = end_hung_unconfirmed_start(installed_as("2.1.0"), hung.pid(), std::chrono::milliseconds(500));
  ASSERT_TRUE(way_back);
  EXPECT_FALSE(running_process(hung.pid())) << "the hung start has ended";
  EXPECT_TRUE(running_process(stranger.pid()));
  const auto old_version = installed_version(install_);
  return_to_previous_version(install_ / "korvane", failing_exec(), "2.1.0", *way_back);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(installed_version(install_), "2.0.0");
  EXPECT_EQ(old_version, "2.1.0");
}

// As when another process's update has replaced the version kept beside: the roll-back puts
// nothing back and starts nothing.
TEST_F(UpdateConfirmation, ARollBackThatFindsAnotherVersionKeptPutsNothingBack) {
  install("2.1.0");
  std::ofstream(install_.parent_path() / ".Korvane.previous" / "korvane-install.json", std::ios::trunc)
      << R"({"version":"9.9.9"})";
  auto lock = UpdateLock::for_update(install_);
  ASSERT_TRUE(lock);
  const auto before = testing::snapshot(install_.parent_path());
  auto restored = restore_previous_installation(install_, *lock);
  EXPECT_EQ(restored ? "restored" : restored.error(),
            "não foi possível restaurar a versão 2.0.0: a pasta guardada " +
                (install_.parent_path() / ".Korvane.previous").string() + " é da versão 9.9.9");
  return_to_previous_version(install_ / "korvane", failing_exec(), "2.1.0", *lock);
  EXPECT_TRUE(calls_.empty()) << "nothing is started";
  EXPECT_EQ(testing::snapshot(install_.parent_path()), before);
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
  auto restart = requested_restart(harness.app());
  ASSERT_TRUE(restart);
  EXPECT_TRUE(restart_into_installed_program(std::move(*restart)));
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(testing::snapshot(install_), fresh);
  EXPECT_EQ(testing::names_in(install_.parent_path()), beside) << "the previous version is the new one's to discard";
}

TEST_F(UpdateConfirmation, ANewVersionWhoseSetUpFailsPutsTheOldOneBack) {
  const auto old = testing::snapshot(install_);
  auto beside = testing::names_in(install_.parent_path());
  beside.insert(kUndone);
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
