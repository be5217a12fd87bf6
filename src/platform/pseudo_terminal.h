#pragma once
// A program running on a pseudo-terminal of its own: the master side this process keeps
// (non-blocking, close-on-exec) and the child started on the slave side in a new session and
// process group. Knows nothing of Korvane.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct TerminalSize {
  std::uint16_t rows = 24;
  std::uint16_t cols = 80;
};

// The master side of a pseudo-terminal. Closing it hangs up the slave side.
class PtyMaster {
 public:
  // Opens a new pair at `size`; answers the system's message on failure. The descriptor is
  // close-on-exec and non-blocking from its first instant.
  static std::optional<std::string> open(TerminalSize size, std::unique_ptr<PtyMaster>& out);
  ~PtyMaster();
  PtyMaster(const PtyMaster&) = delete;
  PtyMaster& operator=(const PtyMaster&) = delete;

  int fd() const { return fd_; }
  const std::string& slave_path() const { return slave_path_; }

  // Sets the window size (pixel sizes 0); answers the system's message on failure.
  std::optional<std::string> resize(TerminalSize size);

 private:
  PtyMaster(int fd, std::string slave_path) : fd_(fd), slave_path_(std::move(slave_path)) {}
  int fd_;
  std::string slave_path_;
};

// What to start on the slave side.
struct PtyLaunch {
  std::string program;             // absolute path of the executable
  std::vector<std::string> argv;   // argv[0] first
  std::string cwd;
  std::vector<std::string> env;    // NAME=VALUE entries, the whole environment
  bool stdin_from_null = false;    // standard input from /dev/null instead of the terminal
};

// A child started on a pseudo-terminal: session leader and leader of its own process group,
// with the slave as its controlling terminal and standard streams, an empty signal mask,
// default signal dispositions, and no descriptor of ours. Its exit is told by a pidfd.
class PtyChild {
 public:
  // Starts `launch` on `master`'s slave. Answers the system's message when the child could
  // not be created, could not enter the folder or could not run the program; nothing is
  // left running then.
  static std::optional<std::string> spawn(const PtyMaster& master, const PtyLaunch& launch,
                                          std::unique_ptr<PtyChild>& out);
  ~PtyChild();
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  pid_t pid() const { return pid_; }
  // Readable once the child has ended.
  int exit_fd() const { return pidfd_; }

  // SIGKILL to the child's process group, unless the child has already been reaped (its
  // group id could then belong to someone else). Never fails.
  void kill_group();

  // Waits for the child's end and reaps it: its exit status, 128 + the signal number when a
  // signal ended it, or -1 when the wait fails. Called once.
  int wait_exit_code();

 private:
  PtyChild(pid_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}
  pid_t pid_;
  int pidfd_;
  std::mutex reap_mutex_;
  bool reaped_ = false;
};

}  // namespace korvane
