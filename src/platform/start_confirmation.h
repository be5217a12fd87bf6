#pragma once
// A program started by this process says through a pipe it inherits that it has started; the
// starting process waits for that word or for the pipe's end, whichever comes first.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "util/result.h"

namespace korvane {

// What became of a program started with a confirmation channel.
struct AwaitedStart {
  std::uint32_t pid = 0;
  // It said it started. Otherwise every copy of its end of the channel closed first: it ended,
  // or it replaced itself with another program.
  bool confirmed = false;
};

// Starts `program` with `args` (after its name) in this process's group, with this process's
// standard streams, working folder and environment plus `variable` naming the descriptor of the
// channel it inherits (no other descriptor is inherited), and waits until it says it started or
// its end of the channel is closed. Never stops or reaps it. Answers the system's description
// when it cannot be started.
Result<AwaitedStart> start_awaiting_confirmation(const std::filesystem::path& program, const std::vector<std::string>& args,
                                                 const std::string& variable);

// Waits for the child `pid` to end, reaps it and answers how it ended.
ExitStatus wait_for_child(std::uint32_t pid);

// The channel this process was started with: the descriptor that `variable` names when it is
// the writing end of a pipe. Removes the variable and marks the descriptor close-on-exec, so
// that nothing started from here on inherits either. Call before any other thread exists.
std::optional<int> take_confirmation_channel(const std::string& variable);

// Says on `channel` that this process has started, and closes it; a channel whose other end
// has gone is closed all the same.
void send_start_confirmation(int channel);

}  // namespace korvane
