#pragma once
// Runs a program to its end for a process-level test: its exit status and everything it
// printed. Standard input is /dev/null; the child runs in its own process group and is killed
// with its group when it outlives the time limit.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane::testing {

struct ProcessResult {
  std::optional<int> exit_code;    // none when the child ended by a signal or was killed
  std::optional<int> signal;       // the signal that ended it
  bool timed_out = false;
  std::string out;
  std::string err;
};

struct ProcessOptions {
  std::map<std::string, std::optional<std::string>> env;  // set (or, with none, unset) over ours
  std::optional<std::filesystem::path> cwd;
  std::chrono::seconds timeout{120};
};

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// The built program `name` of the build folder (for example "korvane").
std::filesystem::path built_program(const std::string& name);

}  // namespace korvane::testing
