#pragma once
// What a program writes to the stand-in core after the core stopped reading. The core is
// stopped (SIGSTOP) and the test opens the core's input pipe for itself, so that every byte the
// program writes from then on stays in the pipe and can be read back once the core is gone and
// the program closed its end. A line the program promises to send before it ends the core is
// checked this way however busy the machine is.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace korvane::testing {

// The process id of the stand-in core that started last, from the `.env` record it keeps
// beside its KORVANE_CORE_LOG file; none when it has not started.
std::optional<pid_t> stand_in_core_pid(const std::filesystem::path& core_log);

class StoppedCoreInput {
 public:
  // Stops `core`, waits until it is stopped and opens its standard input.
  explicit StoppedCoreInput(pid_t core);
  ~StoppedCoreInput();
  StoppedCoreInput(const StoppedCoreInput&) = delete;
  StoppedCoreInput& operator=(const StoppedCoreInput&) = delete;

  bool held() const { return fd_ >= 0; }
  // Every byte written to the core's input since it stopped and not read by it, once the last
  // writer closed the pipe; none when that does not happen within `limit`.
  std::optional<std::string> unread(std::chrono::milliseconds limit = std::chrono::seconds(30));

 private:
  pid_t core_;
  int fd_ = -1;
};

}  // namespace korvane::testing
