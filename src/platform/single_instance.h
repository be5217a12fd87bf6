#pragma once
// One running process per user and application: the first process holds a lock file and
// listens on a Unix socket in the per-user runtime folder (mode 0600); a later launch connects,
// hands over its argument list and working directory, and ends. Both sides check that the peer
// runs as the same user (SO_PEERCRED).

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "util/result.h"

namespace korvane {

// What a later launch hands over: its argument list (program path first) and working directory.
struct Handover {
  std::vector<std::string> args;
  std::string cwd;
};

// The first process's side: accepts the hand-overs of later launches.
class InstanceListener {
 public:
  InstanceListener(int lock_fd, int socket_fd, std::filesystem::path socket_path);
  // Stops accepting, removes the socket file and gives the lock back.
  ~InstanceListener();
  InstanceListener(const InstanceListener&) = delete;
  InstanceListener& operator=(const InstanceListener&) = delete;

  // Starts accepting on a thread of its own; each hand-over from a process of this user is
  // passed to `receive` on that thread, after the later launch has been answered. Launches that
  // connected before this call wait for it. Call once.
  void serve(std::function<void(Handover)> receive);

 private:
  void accept_loop();

  int lock_fd_;
  int socket_fd_;
  int wake_fd_;
  std::filesystem::path socket_path_;
  std::function<void(Handover)> receive_;
  std::thread thread_;
};

// The running process has taken this launch's hand-over.
struct HandedOver {};

// Claims the place `name` in `runtime_dir` (created 0700 when missing). Answers a listener when
// this is the first process, HandedOver once a running process has acknowledged `handover`, or
// the reason neither happened.
using InstanceClaim = std::variant<std::unique_ptr<InstanceListener>, HandedOver>;
Result<InstanceClaim> claim_single_instance(const std::filesystem::path& runtime_dir, const std::string& name,
                                            const Handover& handover);

// The process id of the process of this user that listens at the place `name` in `runtime_dir`
// (SO_PEERCRED of a connection that is closed at once, without a hand-over); none when nobody
// listens there or the listener is another user's.
std::optional<std::int64_t> single_instance_holder(const std::filesystem::path& runtime_dir, const std::string& name);

}  // namespace korvane
