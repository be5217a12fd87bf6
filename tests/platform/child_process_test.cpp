/*
 * Starts real system programs through run_captured and ChildProcess::start and checks what comes
 * back: output bytes, exit status, time limit and start errors. Several tests have the child
 * describe itself with sh, ps, ls or grep on /proc, and then parse that text, so they need Linux
 * and those tools on the search path. Two tests look at processes from outside instead, to see
 * that nothing is left running.
 */
#include "platform/child_process.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/eventually.h"

namespace korvane {
namespace {

ChildSpec shell(const std::string& script) { return {.program = "sh", .args = {"-c", script}}; }

// Whether `pid` is gone or a zombie waiting for its new parent; waits up to 20 s for it.
bool process_ended(pid_t pid) {
  return testing::eventually(
      [pid] {
        // A process that is gone has no stat file, so the failed read below already means it
        // ended.
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        if (!std::getline(stat, text)) return true;
        // The program name stands in parentheses and may itself hold spaces or ')', so the last
        // ')' is the anchor: in "42 (sh) Z 1" the state letter is two characters after it.
        const auto close = text.rfind(')');
        return close != std::string::npos && text.substr(close + 2, 1) == "Z";
      },
      std::chrono::seconds(20));
}

TEST(ChildProcess, ReadsBothStreamsWholeWithoutStalling) {
  // Far more than a pipe holds on each stream, interleaved.
  CapturedRun run = run_captured(shell("i=0; while [ $i -lt 40 ]; do head -c 50000 /dev/zero; "
                                       "head -c 50000 /dev/zero >&2; i=$((i+1)); done; exit 3"));
  // 40 rounds of 50000 bytes. Reading one stream to its end before the other would leave the child
  // blocked on the full second pipe.
  EXPECT_EQ(run.out.size(), 2'000'000u);
  EXPECT_EQ(run.err.size(), 2'000'000u);
  EXPECT_EQ(run.status.code, 3);
  EXPECT_FALSE(run.status.success());
  EXPECT_FALSE(run.timed_out);
}

TEST(ChildProcess, StandardInputIsEmpty) {
  // cat copies until its input ends, so an inherited terminal would keep it waiting.
  CapturedRun run = run_captured({.program = "cat"});
  EXPECT_TRUE(run.status.success());
  EXPECT_EQ(run.out, "");
}

TEST(ChildProcess, RunsInItsOwnProcessGroupInTheGivenFolder) {
  CapturedRun run = run_captured({.program = "sh", .args = {"-c", "echo $$; ps -o pgid= -p $$; pwd"}, .cwd = "/tmp"});
  std::istringstream lines(run.out);
  std::string pid, pgid, cwd;
  lines >> pid >> pgid >> cwd;
  EXPECT_EQ(pid, pgid);
  EXPECT_NE(pgid, std::to_string(getpgrp()));
  EXPECT_EQ(cwd, "/tmp");
}

TEST(ChildProcess, InheritsNoOtherDescriptor) {
  const int leaked = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  ASSERT_GE(leaked, 3);
  CapturedRun run = run_captured({.program = "ls", .args = {"-l", "/proc/self/fd"}});
  ::close(leaked);
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    const auto arrow = line.find(" -> ");
    if (arrow == std::string::npos) continue;
    // `arrow` is the space before "->", and the search backwards from arrow - 1 finds the space
    // before the number: " 5 -> /dev/null" gives "5".
    const auto fd = line.substr(line.rfind(' ', arrow - 1) + 1, arrow - line.rfind(' ', arrow - 1) - 1);
    if (fd != "0" && fd != "1" && fd != "2") {
      EXPECT_EQ(line.find("/dev/null"), std::string::npos) << line;
    }
  }
  EXPECT_NE(run.out.find("0 -> /dev/null"), std::string::npos) << run.out;
}

TEST(ChildProcess, StartsWithDefaultSignalHandlingThoughThisProcessIgnoresSigpipe) {
  auto previous = std::signal(SIGPIPE, SIG_IGN);
  // An ignored signal stays ignored across exec, so the bit would show here unless the child
  // resets it.
  CapturedRun run = run_captured({.program = "grep", .args = {"SigIgn", "/proc/self/status"}});
  std::signal(SIGPIPE, previous);
  const auto mask = std::stoull(run.out.substr(run.out.find(':') + 1), nullptr, 16);
  // Signal n is bit n - 1 of the mask; SIGPIPE is 13 on Linux, so bit 12 (0x1000) must be clear.
  EXPECT_EQ(mask & (1ull << (SIGPIPE - 1)), 0u) << run.out;
}

TEST(ChildProcess, AddsEnvironmentVariablesToTheInheritedOnes) {
  setenv("KORVANE_CHILD_INHERITED", "herdado", 1);
  ChildSpec spec = shell("echo \"$KORVANE_CHILD_INHERITED $KORVANE_CHILD_SET $HOME\"");
  spec.env = {{"KORVANE_CHILD_SET", "posto"}, {"HOME", "/outra"}};
  CapturedRun run = run_captured(spec);
  unsetenv("KORVANE_CHILD_INHERITED");
  EXPECT_EQ(run.out, "herdado posto /outra\n");
}

TEST(ChildProcess, TimeLimitKillsTheWholeGroup) {
  // The shell prints the sleeping grandchild's pid and then waits, so the limit strikes while both
  // run.
  CapturedRun run = run_captured(shell("sleep 300 & echo $!; wait"), std::chrono::milliseconds(500));
  EXPECT_TRUE(run.timed_out);
  ASSERT_FALSE(run.out.empty());
  EXPECT_TRUE(process_ended(std::stoi(run.out))) << "the grandchild still runs";
}

TEST(ChildProcess, ReportsTheSignalThatEndedTheChild) {
  CapturedRun run = run_captured(shell("kill -TERM $$"));
  EXPECT_EQ(run.status.signal, SIGTERM);
  EXPECT_EQ(describe_exit(run.status), "signal: 15 (SIGTERM)");
  EXPECT_EQ(describe_exit(ExitStatus{2, 0}), "exit code: 2");
}

TEST(ChildProcess, StartFailureCarriesTheSystemError) {
  try {
    run_captured({.program = "korvane-no-such-program"});
    FAIL() << "started";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), ENOENT);
  }
  EXPECT_THROW(run_captured({.program = "true", .cwd = "/no/such/folder"}), std::system_error);
}

TEST(ChildProcess, DroppingARunningChildKillsAndReapsIt) {
  pid_t pid;
  {
    ChildProcess child = ChildProcess::start({.program = "sleep", .args = {"300"}});
    pid = child.pid();
  }
  // Signal 0 sends nothing and only tests for existence; a zombie still exists, so failure here
  // proves the child was reaped too.
  EXPECT_NE(::kill(pid, 0), 0) << "still there (or not reaped)";
}

}  // namespace
}  // namespace korvane
