#pragma once
// What the store benchmarks share: the best time of a few rounds, and the sqlite3 tool run on
// the same statements as the baseline.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/child_process.h"

namespace korvane::bench {

// The shortest of `rounds` runs of `work`, in milliseconds.
template <class Work>
double best_ms(int rounds, Work work) {
  double best = 1e12;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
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
