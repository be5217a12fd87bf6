#pragma once
// What the store and worktree benchmarks share: the best times of a few rounds of both sides
// taken in turns, one processor for a comparison, and the sqlite3 tool run on the same
// statements as the baseline.

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/child_process.h"

namespace korvane::bench {

// The shortest of `rounds` runs of each of `ours` and `theirs`, in milliseconds, the two taking
// turns so that a change in the machine's load falls on both sides alike.
struct BestTimes {
  double ours = 1e12;
  double theirs = 1e12;
};

template <class Ours, class Theirs>
BestTimes best_ms_in_turns(int rounds, Ours ours, Theirs theirs) {
  const auto time_ms = [](auto& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  };
  BestTimes best;
  for (int round = 0; round < rounds; ++round) {
    best.ours = std::min(best.ours, time_ms(ours));
    best.theirs = std::min(best.theirs, time_ms(theirs));
  }
  return best;
}

// Keeps this process, and every tool it starts from now on, on the processor it runs on: the
// processors of a virtual machine can differ in speed by a third, and a comparison timed on two
// of them measures the machine rather than the work.
inline void stay_on_one_processor() {
  const int processor = sched_getcpu();
  if (processor < 0) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(processor, &set);
  sched_setaffinity(0, sizeof set, &set);
}

// A text as an SQL string literal for the tool's `.parameter set`.
inline std::string sql_text(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

// Runs sqlite3 with `args`; answers its standard output when `keep_output`, else discards it.
// A failing tool ends the benchmark.
inline std::string run_sqlite3(const std::vector<std::string>& args, bool keep_output) {
  ChildSpec spec;
  spec.program = "sqlite3";
  spec.args = args;
  spec.stdout_mode = keep_output ? StdioMode::Pipe : StdioMode::Null;
  spec.stderr_mode = StdioMode::Inherit;
  ChildProcess tool = ChildProcess::start(spec);
  std::string output;
  if (keep_output) {
    char buffer[1 << 16];
    for (ssize_t got; (got = ::read(tool.stdout_fd(), buffer, sizeof buffer)) > 0;) output.append(buffer, got);
  }
  if (!tool.wait().success()) {
    std::fprintf(stderr, "sqlite3 falhou\n");
    std::exit(1);
  }
  return output;
}

}  // namespace korvane::bench
