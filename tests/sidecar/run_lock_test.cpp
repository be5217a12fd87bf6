// The per-project run lock against other holders: processes that contend for it, stale
// records, holders without records, and a cancellation asked through the record.
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/child_process.h"
#include "platform/file_lock.h"
#include "sidecar/core_process.h"
#include "sidecar/run_cancel_watcher.h"
#include "sidecar/run_lock.h"
#include "sidecar/run_lock_events.h"
#include "sidecar/sidecar_state.h"
#include "support/stand_in_core.h"
#include "support/temp_env.h"

namespace korvane::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The lock file sits beside the record under the same stem, so `a/b.ext` gives `a/b.flock`.
std::string lock_file_of(const std::string& record) { return fs::path(record).replace_extension(".flock").string(); }

// Writes the whole line with one call on an O_APPEND descriptor, so lines from two processes land
// one after the other instead of overwriting each other.
void append_line(const std::string& path, const std::string& line) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  ::close(fd);
}

// Run by the contention test in two child processes of this test program: takes and releases
// the lock KORVANE_LOCK_ROUNDS times, logging each holding interval with O_APPEND.
TEST(RunLockContender, TakesAndReleasesTheLock) {
  // This variable marks a contender. The others are read below without a null check, so whoever
  // sets it must provide them as well.
  const char* log = std::getenv("KORVANE_LOCK_LOG");
  if (!log) GTEST_SKIP() << "only run as a contender";
  const int rounds = std::atoi(std::getenv("KORVANE_LOCK_ROUNDS"));
  std::mutex mutex;
  std::map<std::string, HeldRunLock> held;
  const std::string me = std::to_string(getpid());
  // Counts successes, not attempts: while the other process holds the lock, the loop tries again
  // without advancing.
  for (int taken = 0; taken < rounds;) {
    RunLockOutcome outcome = acquire_run_lock(mutex, held, std::getenv("KORVANE_DATA_DIR"), std::getenv("KORVANE_LOCK_PROJECT"));
    ASSERT_FALSE(std::holds_alternative<RunLockFailed>(outcome)) << std::get<RunLockFailed>(outcome).error;
    if (!std::holds_alternative<RunLockLocked>(outcome)) continue;
    // Both marks are written while the lock is held. An end logged after the release could land
    // behind the other process's beginning and look like an overlap.
    append_line(log, "B " + me + "\n");
    append_line(log, "E " + me + "\n");
    release_run_lock_of(mutex, held, std::getenv("KORVANE_LOCK_PROJECT"));
    ++taken;
  }
}

// Real processes contend here, and their shared log is then replayed as a sequence of holding
// intervals.
TEST(RunLock, TwoProcessesNeverHoldItTogether) {
  TempEnv env;
  const auto log = env.root() / "intervals.log";
  const auto project = make_temp_dir("korvane-project-");
  std::vector<ChildProcess> contenders;
  for (int i = 0; i < 2; ++i) {
    ChildSpec spec;
    spec.program = std::string(KORVANE_BUILD_DIR) + "/korvane_tests";
    spec.args = {"--gtest_filter=RunLockContender.*"};
    // KORVANE_DATA_DIR is not set here, so the contenders must get it from the environment they
    // are started with.
    spec.env = {{"KORVANE_LOCK_LOG", log.string()}, {"KORVANE_LOCK_ROUNDS", "1000"}, {"KORVANE_LOCK_PROJECT", project.string()}};
    spec.stdout_mode = StdioMode::Null;
    spec.stderr_mode = StdioMode::Inherit;
    contenders.push_back(ChildProcess::start(spec));
  }
  // Waiting starts only after both have been launched, so they can overlap, and the log is
  // complete before it is read.
  for (auto& contender : contenders) EXPECT_TRUE(contender.wait().success());
  std::ifstream file(log);
  // `holder` is empty between intervals. "B 10, E 10, B 11, E 11" passes, while "B 10, B 11" stops
  // at the second line because 10 has not ended.
  std::string mark, pid, holder;
  int intervals = 0;
  while (file >> mark >> pid) {
    if (mark == "B") {
      ASSERT_TRUE(holder.empty()) << pid << " began while " << holder << " held the lock";
      holder = pid;
    } else {
      ASSERT_EQ(holder, pid) << "an end without its beginning";
      holder.clear();
      ++intervals;
    }
  }
  // Two contenders with 1000 rounds each; the exact total also shows that no interval went missing
  // from the log.
  EXPECT_EQ(intervals, 2000);
  fs::remove_all(project);
}

TEST(RunLock, ReclaimsTheRecordOfADeadProcess) {
  TempEnv env;
  const auto project = make_temp_dir("korvane-project-");
  const std::string record = run_lock_path(env.data_dir().string(), project.string());
  fs::create_directories(fs::path(record).parent_path());
  // A short-lived child supplies a pid that really existed. Waiting for it matters: an exited
  // child that nobody has waited for still occupies its pid.
  ChildSpec gone{"true"};
  auto child = ChildProcess::start(gone);
  const auto dead_pid = child.pid();
  child.wait();
  // Only the record is left behind; nobody holds the lock file that goes with it.
  ASSERT_FALSE(write_lock_info(record, LockInfo{dead_pid, std::nullopt, "old", "cli", project.string(), 1, false, std::nullopt}));
  std::mutex mutex;
  std::map<std::string, HeldRunLock> held;
  EXPECT_TRUE(std::holds_alternative<RunLockLocked>(acquire_run_lock(mutex, held, env.data_dir().string(), project.string())));
  // The record now describes this process, and the old run id is gone because the new run has none
  // yet.
  EXPECT_EQ(read_lock_info(record)->pid, getpid());
  EXPECT_EQ(read_lock_info(record)->run_id, "");
  release_run_lock_of(mutex, held, project.string());
  // Releasing removes the record and its lock file, not just the entry in the map.
  EXPECT_FALSE(fs::exists(record));
  EXPECT_FALSE(fs::exists(lock_file_of(record)));
  fs::remove_all(project);
}

TEST(RunLock, AHeldLockWithoutRecordStaysHeld) {
  TempEnv env;
  const auto project = make_temp_dir("korvane-project-");
  const std::string record = run_lock_path(env.data_dir().string(), project.string());
  // The test opens the lock file before any acquisition, and O_CREAT does not create missing
  // folders.
  fs::create_directories(fs::path(record).parent_path());
  // Another open file description holds the lock, as another program would.
  int other = ::open(lock_file_of(record).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  std::string error;
  // Works within one process because the lock belongs to the open file description. A lock owned
  // by the process would not stop the acquisition below.
  ASSERT_EQ(try_lock_first_byte(other, error), LockAttempt::Locked);
  std::mutex mutex;
  std::map<std::string, HeldRunLock> held;
  auto outcome = acquire_run_lock(mutex, held, env.data_dir().string(), project.string());
  // The lock itself decides, not the record: with no record to read, the outcome is still blocked,
  // and nothing enters the map.
  EXPECT_TRUE(std::holds_alternative<RunLockBlocked>(outcome));
  EXPECT_TRUE(held.empty());
  EXPECT_TRUE(fs::exists(lock_file_of(record))) << "the holder's lock file was deleted";
  std::string probe_error;
  // Locked is the value a successful attempt gave above, so it is the good answer here, not a
  // refusal.
  EXPECT_EQ(probe_first_byte(other, probe_error), LockAttempt::Locked) << "our own description still holds it";
  ::close(other);
  // Closing the last descriptor gave up the other holder's lock, so the same call now succeeds.
  EXPECT_TRUE(std::holds_alternative<RunLockLocked>(acquire_run_lock(mutex, held, env.data_dir().string(), project.string())));
  release_run_lock_of(mutex, held, project.string());
  fs::remove_all(project);
}

TEST(RunLock, ARunStartBlockedByTheCommandLineToolReachesOnlyItsWindow) {
  StandInCore core;
  // The core's greeting arrives on its own time; it must not be counted among the run's events.
  ASSERT_TRUE(core.wait_core_event("core.ready"));
  const auto project = make_temp_dir("korvane-project-");
  const std::string record = run_lock_path(core.sidecar()->data_dir, project.string());
  fs::create_directories(fs::path(record).parent_path());
  int other = ::open(lock_file_of(record).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  std::string error;
  ASSERT_EQ(try_lock_first_byte(other, error), LockAttempt::Locked);
  // The record carries the pid of a live process, this one, and a run id that the refusal must
  // quote.
  ASSERT_FALSE(write_lock_info(record, LockInfo{getpid(), std::nullopt, "cli-7", "cli", project.string(), 1, false, std::nullopt}));

  Answer view = core.harness().call("run_lock_get", {{"project", project.string()}});
  EXPECT_EQ(view.data, "{\"runId\":\"cli-7\",\"origin\":\"cli\",\"reason\":\"" + run_lock_reason("cli-7") + "\"}");
  // From here on the recorded events belong to the run start alone, so an exact count can be
  // checked.
  core.harness().clear_events();
  Answer answer = core.harness().call("core_request", {{"payload", {{"type", "run.start"}, {"project", project.string()}}}}, "main");
  // Being blocked is not a command error: the call answers null and the reason travels in the
  // `run.blocked` event.
  EXPECT_EQ(answer.data, "null");
  auto events = core.harness().events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].label, "main");
  EXPECT_EQ(events[0].payload, json({{"type", "run.blocked"}, {"project", project.string()}, {"reason", run_lock_reason("cli-7")}}));
  // Serves as a fence: requests arrive in order, so a forwarded run.start would show up before
  // this line. The two lines awaited are the core's opening one and this one.
  core.request({{"type", "init.unwatch"}});
  auto lines = core.wait_received(2);
  EXPECT_EQ(lines.back(), "{\"type\":\"init.unwatch\"}");
  ::close(other);
  fs::remove_all(project);
}

TEST(RunLock, ALockThatCannotBeTakenRefusesTheRunInsteadOfRunningUnguarded) {
  StandInCore core;
  const auto project = make_temp_dir("korvane-project-");
  // A plain file takes the name of the folder that holds the records, so creating that folder
  // fails.
  std::ofstream(fs::path(core.sidecar()->data_dir) / "runs-active") << "not a folder";
  Answer refused = core.harness().call("core_request", {{"payload", {{"type", "run.start"}, {"project", project.string()}}}});
  // rfind with position 0 tests for a prefix; what follows it in the message is left open. Unlike
  // a blocked run, this one answers with an error.
  EXPECT_EQ(refused.error().rfind("trava de run indisponível: não foi possível criar ", 0), 0u) << refused.data;
  core.request({{"type", "init.unwatch"}});
  auto lines = core.wait_received(2);
  ASSERT_EQ(lines.size(), 2u) << "nothing but core.init and the later request reached the core";
  EXPECT_EQ(lines.back(), "{\"type\":\"init.unwatch\"}");
  fs::remove_all(project);
}

// Three projects are locked in one state: one whose run has started, one still waiting for its
// run, and one that no message names.
TEST(RunLock, ARunnerErrorReleasesOnlyItsOwnProjectsLockBeforeTheRunStarted) {
  TempEnv env;
  auto state = std::make_shared<SidecarState>("/h", env.data_dir().string());
  std::vector<fs::path> projects;
  for (int i = 0; i < 3; ++i) {
    projects.push_back(make_temp_dir("korvane-project-"));
    ASSERT_TRUE(std::holds_alternative<RunLockLocked>(
        acquire_run_lock(state->held_locks_mutex, state->held_locks, state->data_dir, projects.back().string())));
  }
  const std::string started = projects[0].string(), waiting = projects[1].string(), other = projects[2].string();
  // Ties run r1 to the first lock; from then on a runner error for that project must leave the
  // lock alone.
  track_run_lock_event(*state, {.type = "run.started", .project = started, .run = "r1"});
  struct Case {
    const char* title;
    CoreMessage message;
    std::set<std::string> held_after;
  };
  // The cases share one state and their order counts. The first three must release nothing, and
  // the last drops the waiting project, so a case added after it would start with two locks.
  const Case cases[] = {
      {"another context", {.type = "error", .project = waiting, .context = "session"}, {started, waiting, other}},
      {"no project", {.type = "error", .context = "runner"}, {started, waiting, other}},
      {"a started run", {.type = "error", .project = started, .context = "runner"}, {started, waiting, other}},
      {"its own project", {.type = "error", .project = waiting, .context = "runner"}, {started, other}},
  };
  for (const Case& c : cases) {
    track_run_lock_event(*state, c.message);
    std::set<std::string> held;
    // Read without held_locks_mutex, which is fine while no watcher or other thread uses this
    // state.
    for (const auto& [project, entry] : state->held_locks) held.insert(project);
    EXPECT_EQ(held, c.held_after) << c.title;
  }
  EXPECT_FALSE(fs::exists(run_lock_path(state->data_dir, waiting)));
  // The started and the untouched project are still locked at this point, and their records go
  // before the folders do.
  release_all_run_locks(*state);
  for (const auto& project : projects) fs::remove_all(project);
}

TEST(RunLock, ForwardsACancelWrittenIntoTheRecordOnce) {
  StandInCore core;
  RunCancelWatcher watcher(core.sidecar());
  const auto project = make_project_with_phases();
  const std::string record = run_lock_path(core.sidecar()->data_dir, project.string());
  core.request({{"type", "sim.mode"}, {"delayMs", 300}, {"ignoreCancel", true}});
  core.request({{"type", "run.start"}, {"project", project.string()}, {"options", json::object()}});
  ASSERT_TRUE(core.wait_core_event("run.started"));
  // The event alone is not enough: the test copies the record next, and a copy taken before the
  // run id and pgid were filled in would write back an incomplete identity.
  ASSERT_TRUE(core.wait_until([&] {
    auto info = read_lock_info(record);
    return info && !info->run_id.empty() && info->pgid;
  }));

  // Changes a copy of the current record, which keeps the identity fields as they were, and fills
  // in an acknowledgement to see whether the watcher overwrites it.
  LockInfo asked = *read_lock_info(record);
  asked.cancel_requested = true;
  asked.cancel_ack_at = 12345;
  ASSERT_FALSE(write_lock_info(record, asked));
  // Compared byte for byte with the lines the core received. `type` comes first here, whereas
  // dumping a plain json object would sort `project` before it.
  const std::string cancel = "{\"type\":\"run.cancel\",\"project\":\"" + project.string() + "\"}";
  auto count_cancels = [&] {
    auto lines = core.received_lines();
    return std::count(lines.begin(), lines.end(), cancel);
  };
  // This first forwarding comes from the running watcher; the passes below are made on the test's
  // own thread.
  ASSERT_TRUE(core.wait_until([&] { return count_cancels() == 1; }));
  // The record still asks for a cancel during these passes, so a watcher that forgot what it had
  // sent would send it again.
  for (int pass = 0; pass < 3; ++pass) run_cancel_watch_pass(*core.sidecar());
  // A request sent after the passes reaches the core after anything they forwarded.
  const auto before = core.received_lines().size();
  core.request({{"type", "sim.mode"}, {"delayMs", 300}, {"ignoreCancel", true}});
  ASSERT_TRUE(core.wait_until([&] { return core.received_lines().size() > before; }));
  EXPECT_EQ(count_cancels(), 1) << "forwarded once";
  auto acknowledged = read_lock_info(record);
  ASSERT_TRUE(acknowledged);
  EXPECT_TRUE(acknowledged->cancel_requested);
  EXPECT_EQ(acknowledged->cancel_ack_at, 12345) << "an acknowledgement already in the record stays";
  EXPECT_TRUE(acknowledged->same_identity(asked));
  fs::remove_all(project);
}

// The state in memory, not the file, is what a pass restores from. No watcher runs here, so the
// single direct call is what brings the record back.
TEST(RunLock, TheWatcherWritesADeletedRecordAgain) {
  TempEnv env;
  auto state = std::make_shared<SidecarState>("/h", env.data_dir().string());
  const auto project = make_temp_dir("korvane-project-");
  ASSERT_TRUE(std::holds_alternative<RunLockLocked>(
      acquire_run_lock(state->held_locks_mutex, state->held_locks, state->data_dir, project.string())));
  const std::string record = run_lock_path(state->data_dir, project.string());
  // Removes the record only; the lock is still held and its entry stays in held_locks.
  fs::remove(record);
  run_cancel_watch_pass(*state);
  ASSERT_TRUE(read_lock_info(record)) << "written again from memory";
  EXPECT_EQ(read_lock_info(record)->pid, getpid());
  release_all_run_locks(*state);
  // The rewritten record is deleted on release like the first one, so nothing stale is left
  // behind.
  EXPECT_FALSE(fs::exists(record));
  fs::remove_all(project);
}

}  // namespace
}  // namespace korvane::testing
