#include "git/ref_resolver.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include "git/git_runner.h"

namespace korvane {
namespace {

bool is_object_id(std::string_view text) {
  return (text.size() == 40 || text.size() == 64) &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Writes all of `bytes` to `fd`. A git that has ended makes it fail with EPIPE, never with a
// signal, whatever the calling thread's signal set-up.
bool write_all(int fd, std::string_view bytes) {
  sigset_t pipe_signal, previous;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  // A SIGPIPE raised by this thread's write is taken back before the old signal set returns.
  if (!sigismember(&previous, SIGPIPE)) {
    const timespec now{0, 0};
    while (sigtimedwait(&pipe_signal, nullptr, &now) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return bytes.empty();
}

}  // namespace

RefResolver::RefResolver(const std::string& dir)
    : git_(start_git(dir, {"cat-file", "--batch-check=%(objectname)"})) {
  fcntl(git_.stdout_fd(), F_SETFL, fcntl(git_.stdout_fd(), F_GETFL) | O_NONBLOCK);
}

std::optional<std::vector<std::string>> RefResolver::resolve(const std::vector<std::string>& names,
                                                             std::chrono::milliseconds limit) {
  if (stopped_) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string request;
  for (const auto& name : names) {
    if (name.find('\n') != std::string::npos) return std::nullopt;
    request += name + "\n";
  }
  if (!send(request)) return std::nullopt;
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto line = read_line(deadline);
    if (!line) return std::nullopt;
    // git answers "<name> missing" (or "ambiguous") for a name without an object.
    ids.push_back(is_object_id(*line) ? std::move(*line) : std::string());
  }
  return ids;
}

bool RefResolver::send(const std::string& request) {
  if (write_all(git_.stdin_fd(), request)) return true;
  stop();
  return false;
}

std::optional<std::string> RefResolver::read_line(std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    if (const auto end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    char buffer[4096];
    const ssize_t got = ::read(git_.stdout_fd(), buffer, sizeof buffer);
    if (got > 0) {
      pending_.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd readable{git_.stdout_fd(), POLLIN, 0};
      const int ready = left.count() > 0 ? ::poll(&readable, 1, static_cast<int>(left.count())) : 0;
      if (ready > 0 || (ready < 0 && errno == EINTR)) continue;
    }
    stop();  // end of output (git ended), a read error or the limit passed
    return std::nullopt;
  }
}

void RefResolver::stop() {
  stopped_ = true;
  git_.kill_group(SIGKILL);
  git_.wait();
}

}  // namespace korvane
