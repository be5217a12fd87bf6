/*
 * Both sides of a one-byte handshake over a pipe. The starting side spawns the program with the
 * writing end, names that descriptor in an environment variable, closes its own copy and listens
 * on the reading end until a deadline. The started side takes the descriptor from the variable and
 * later writes the byte. Nothing here reaps the program until `wait_for_child`, so its pid stays
 * valid for the signals sent after a timeout.
 */
#include "platform/start_confirmation.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>

#include "platform/detached_spawn.h"
#include "platform/environment.h"

namespace korvane {

namespace {

constexpr char kStarted = '1';
constexpr int kChannelInChild = 3;

enum class Heard { Word, End, Nothing };

// Reads one byte, or the end, once the channel is readable.
Heard read_word(int fd) {
  // The value is never compared with `kStarted`: whatever byte arrives counts as the word.
  char byte = 0;
  for (;;) {
    const ssize_t got = ::read(fd, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    // Arises once `settle_after_limit` has made the descriptor non-blocking: the pipe is empty but
    // a writer still holds it open.
    if (got < 0 && errno == EAGAIN) return Heard::Nothing;
    return got == 1 ? Heard::Word : Heard::End;
  }
}

// Waits up to `limit` for a byte or the end of the channel.
Heard listen(int fd, std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  // Fixed once, so that polls interrupted by signals do not stretch the wait.
  const auto deadline = Clock::now() + limit;
  for (;;) {
    // Rounded up: with 0.4 ms left the poll gets 1 ms, where rounding down would give 0 and end
    // the wait early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return Heard::Nothing;
    pollfd readable{fd, POLLIN, 0};
    const int ready = ::poll(&readable, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
    if (ready < 0 && errno != EINTR) return Heard::End;
    if (ready > 0) return read_word(fd);
  }
}

// The limit has passed: stops the program's group, so that no word can come any more, and
// answers whether one came before; without one the group is ended. A program that ended on its
// own meanwhile is left for its parent to reap.
bool settle_after_limit(std::uint32_t pid, int fd) {
  const pid_t group = static_cast<pid_t>(pid);
  ::kill(-group, SIGSTOP);
  // `kill` returns before the group has stopped, so the program's stop or end is awaited before
  // the pipe is read; otherwise a word could slip in between the read and the SIGKILL. WNOWAIT
  // leaves the status for `wait_for_child`.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WSTOPPED | WNOWAIT) < 0 && errno == EINTR) {
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  if (read_word(fd) == Heard::Word) {
    ::kill(-group, SIGCONT);
    return true;
  }
  ::kill(-group, SIGKILL);
  return false;
}

}  // namespace

Result<AwaitedStart> start_awaiting_confirmation(const std::filesystem::path& program, const std::vector<std::string>& args,
                                                 const std::string& variable, std::chrono::milliseconds limit) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return Result<AwaitedStart>::failure(std::strerror(errno));
  // The parent's copy of the writing end must be closed after this, or the pipe would never reach
  // its end when the program dies silently.
  auto spawned = spawn_passing_descriptor(program, args, {{variable, std::to_string(kChannelInChild)}}, ends[1]);
  ::close(ends[1]);
  if (!spawned) {
    ::close(ends[0]);
    return spawned.failure();
  }
  AwaitedStart started{*spawned};
  const Heard heard = listen(ends[0], limit);
  started.confirmed = heard == Heard::Word;
  // `End` skips this and leaves both flags false, which tells a program that closed its channel
  // from one that ran out of time.
  if (heard == Heard::Nothing) {
    started.confirmed = settle_after_limit(*spawned, ends[0]);
    started.timed_out = !started.confirmed;
  }
  ::close(ends[0]);
  return started;
}

ExitStatus wait_for_child(std::uint32_t pid) {
  int raw = 0;
  pid_t got = 0;
  do got = ::waitpid(static_cast<pid_t>(pid), &raw, 0);
  while (got < 0 && errno == EINTR);
  // A failed wait, such as for a child already reaped, is reported as status 127.
  return got == static_cast<pid_t>(pid) ? from_wait_status(raw) : ExitStatus{127, 0};
}

std::optional<int> take_confirmation_channel(const std::string& variable) {
  const auto text = env_var(variable);
  if (!text) return std::nullopt;
  unset_env_var(variable);
  int fd = -1;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), fd);
  // The whole text must be a number: "3" passes, "3x" stops short of the end. Descriptors 0 to 2
  // are refused, since sending the word closes the channel and would take a standard stream with
  // it.
  if (error != std::errc() || end != text->data() + text->size() || fd <= STDERR_FILENO) return std::nullopt;
  struct stat st{};
  const int flags = ::fcntl(fd, F_GETFL);
  // The number may name an unrelated descriptor, so it must be a pipe opened for writing only.
  if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode) || flags < 0 || (flags & O_ACCMODE) != O_WRONLY) return std::nullopt;
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

void send_start_confirmation(int channel) {
  const char word = kStarted;
  while (::write(channel, &word, 1) < 0 && errno == EINTR) {
  }
  ::close(channel);
}

}  // namespace korvane
