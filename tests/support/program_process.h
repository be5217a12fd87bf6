#pragma once
// One of this project's programs run as a child process, the way a user or a test driver starts
// it: its standard output and error go to files that a test reads while it runs, its standard
// input is empty, and it inherits the test's environment (see TempEnv). The child is killed and
// reaped when the fixture goes.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvane::testing {

class ProgramProcess {
 public:
  // Starts `program` with `args` in `cwd` (empty: the test's own folder).
  ProgramProcess(const std::filesystem::path& program, std::vector<std::string> args,
                 const std::filesystem::path& cwd = {});
  ~ProgramProcess();
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool started() const { return pid_ > 0; }

  std::string out() const;
  std::string err() const;
  // The first line of standard output that starts with `prefix`; none when the program ends or
  // the limit passes first.
  std::optional<std::string> wait_out_line(const std::string& prefix,
                                           std::chrono::milliseconds limit = std::chrono::seconds(90));
  // Waits until standard error holds `text`.
  bool wait_err(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(60));

  void signal(int signal_number) const;
  // The exit code (128 + the signal for a killed program), or none when the limit passes.
  std::optional<int> wait_exit(std::chrono::milliseconds limit = std::chrono::seconds(90));

  // Every live process below this one (children, their children and so on).
  std::vector<pid_t> descendants() const;

 private:
  std::filesystem::path folder_;
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
};

// Whether a process with this id still runs (a zombie counts as gone).
bool process_alive(pid_t pid);

}  // namespace korvane::testing
