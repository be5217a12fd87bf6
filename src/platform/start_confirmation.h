#pragma once
// A program started by this process says through a pipe it inherits that it has started; the
// starting process waits for that word or for the pipe's end, whichever comes first.

#include <chrono>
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
  // It said it started. Otherwise every copy of its end of the channel closed first (it ended,
  // or it replaced itself with another program), or the time ran out.
  bool confirmed = false;
  // The time ran out without a word: its process group has been ended.
  bool timed_out = false;
};

// Starts `program` with `args` (after its name) in a process group of its own, with this
// process's standard streams, working folder and environment plus `variable` naming the
// descriptor of the channel it inherits (no other descriptor is inherited), and waits until it
// says it started, its end of the channel is closed, or `limit` has passed. When the limit passes
// first, the group is stopped, and ended (SIGKILL) unless a word came before it stopped, which
// counts as said; a word is never lost to the limit. Never reaps the program. Answers the
// system's description when it cannot be started.
Result<AwaitedStart> start_awaiting_confirmation(const std::filesystem::path& program, const std::vector<std::string>& args,
                                                 const std::string& variable, std::chrono::milliseconds limit);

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
