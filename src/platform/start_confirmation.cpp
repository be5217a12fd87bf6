#include "platform/start_confirmation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/detached_spawn.h"
#include "platform/environment.h"

namespace korvane {

namespace {

constexpr char kStarted = '1';
constexpr int kChannelInChild = 3;

// Reads until one byte or the end; answers whether a byte came.
bool read_word(int fd) {
  char byte = 0;
  for (;;) {
    const ssize_t got = ::read(fd, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    return got == 1;
  }
}

}  // namespace

Result<AwaitedStart> start_awaiting_confirmation(const std::filesystem::path& program, const std::vector<std::string>& args,
                                                 const std::string& variable) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return Result<AwaitedStart>::failure(std::strerror(errno));
  auto spawned = spawn_passing_descriptor(program, args, {{variable, std::to_string(kChannelInChild)}}, ends[1]);
  ::close(ends[1]);
  if (!spawned) {
    ::close(ends[0]);
    return spawned.failure();
  }
  const bool confirmed = read_word(ends[0]);
  ::close(ends[0]);
  return AwaitedStart{*spawned, confirmed};
}

ExitStatus wait_for_child(std::uint32_t pid) {
  int raw = 0;
  pid_t got = 0;
  do got = ::waitpid(static_cast<pid_t>(pid), &raw, 0);
  while (got < 0 && errno == EINTR);
  return got == static_cast<pid_t>(pid) ? from_wait_status(raw) : ExitStatus{127, 0};
}

std::optional<int> take_confirmation_channel(const std::string& variable) {
  const auto text = env_var(variable);
  if (!text) return std::nullopt;
  unset_env_var(variable);
  int fd = -1;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), fd);
  if (error != std::errc() || end != text->data() + text->size() || fd <= STDERR_FILENO) return std::nullopt;
  struct stat st{};
  const int flags = ::fcntl(fd, F_GETFL);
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
