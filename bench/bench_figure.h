#pragma once
// The one summary line each benchmark prints per figure, which scripts/run-bench gathers into
// its closing table:
//   BENCH <name> <value> <unit> target <op><target> met|missed
// <name> holds no blank; <op> is <=, <, >= or >.

#include <cstdio>
#include <string>

namespace bench {

// Prints the line for `value` against `op` `target` and answers whether the target was met.
inline bool print_figure(const std::string& name, double value, const std::string& unit, const std::string& op,
                         double target) {
  const bool met = op == "<=" ? value <= target : op == "<" ? value < target : op == ">=" ? value >= target : value > target;
  std::printf("BENCH %s %.2f %s target %s%g %s\n", name.c_str(), value, unit.c_str(), op.c_str(), target,
              met ? "met" : "missed");
  std::fflush(stdout);
  return met;
}

}  // namespace bench
