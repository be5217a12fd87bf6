#include "sidecar/core_connection.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/threads.h"

namespace korvane {

std::shared_ptr<CoreConnection> CoreConnection::start(const ChildSpec& spec) {
  return std::shared_ptr<CoreConnection>(new CoreConnection(ChildProcess::start(spec)));
}

CoreConnection::CoreConnection(ChildProcess child)
    : child_(std::move(child)), pid_(child_.pid()), stdin_fd_(child_.stdin_fd()),
      input_moved_(std::chrono::steady_clock::now()) {
  writer_ = std::thread([this] { writer_loop(); });
}

CoreConnection::~CoreConnection() {
  kill_group();
  {
    std::lock_guard lock(queue_mutex_);
    stopping_ = true;
  }
  queue_changed_.notify_all();
  if (writer_.joinable()) writer_.join();
}

std::optional<std::string> CoreConnection::write(std::string bytes) {
  std::lock_guard lock(queue_mutex_);
  if (write_error_) return "falha ao escrever no sidecar: " + *write_error_;
  if (queued_bytes_ + bytes.size() > kQueueCap)
    return "falha ao escrever no sidecar: o core não está lendo a entrada (fila cheia)";
  queued_bytes_ += bytes.size();
  queue_.push_back(std::move(bytes));
  queue_changed_.notify_all();
  return std::nullopt;
}

void CoreConnection::writer_loop() {
  set_thread_name("korvane-core-writer");
  // A core that closed its input makes writes fail with EPIPE here instead of a signal.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
  std::unique_lock lock(queue_mutex_);
  for (;;) {
    queue_changed_.wait(lock, [this] { return stopping_ || (!queue_.empty() && !write_error_); });
    if (stopping_) return;
    std::string bytes = std::move(queue_.front());
    queue_.pop_front();
    queued_bytes_ -= bytes.size();
    writing_ = true;
    lock.unlock();
    std::optional<std::string> error;
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t written = ::write(stdin_fd_, bytes.data() + done, bytes.size() - done);
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) {
        error = std::strerror(errno);
        break;
      }
      done += static_cast<std::size_t>(written);
      written_total_ += static_cast<std::uint64_t>(written);
    }
    lock.lock();
    writing_ = false;
    if (error) {
      write_error_ = error;
      queued_bytes_ = 0;
      queue_.clear();
    }
    queue_changed_.notify_all();
  }
}

std::chrono::steady_clock::duration CoreConnection::input_stalled_for() {
  std::lock_guard lock(queue_mutex_);
  const auto now = std::chrono::steady_clock::now();
  if (stopping_) return std::chrono::steady_clock::duration::zero();
  int unread = 0;
  if (::ioctl(stdin_fd_, FIONREAD, &unread) != 0 || unread < 0) unread = 0;
  const bool waiting = unread > 0 || !queue_.empty() || writing_;
  const std::uint64_t taken = written_total_.load() - static_cast<std::uint64_t>(unread);
  if (!waiting || taken != taken_seen_) {
    taken_seen_ = taken;
    input_moved_ = now;
  }
  return waiting ? now - input_moved_ : std::chrono::steady_clock::duration::zero();
}

namespace {

// Writes all of `bytes` to the non-blocking `fd` before `deadline`. A closed reader ends it with
// EPIPE, never with a signal, whatever the calling thread's signal set-up.
bool write_all_before(int fd, std::string_view bytes, std::chrono::steady_clock::time_point deadline) {
  sigset_t pipe_signal, previous;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  bool done = false;
  for (;;) {
    if (bytes.empty()) {
      done = true;
      break;
    }
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd writable{fd, POLLOUT, 0};
      if (::poll(&writable, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
      continue;
    }
    break;
  }
  // A SIGPIPE raised by this thread's write is taken back before the old signal set returns.
  if (!sigismember(&previous, SIGPIPE)) {
    const timespec now{0, 0};
    while (sigtimedwait(&pipe_signal, nullptr, &now) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return done;
}

}  // namespace

void CoreConnection::close_input(std::string last_line, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::deque<std::string> rest;
  bool broken = false;
  {
    std::unique_lock lock(queue_mutex_);
    stopping_ = true;
    queue_changed_.notify_all();
    // The writer finishes the write it is in; one stuck on a core that stopped reading leaves the
    // input to the kill that follows.
    if (!queue_changed_.wait_until(lock, deadline, [this] { return !writing_; })) return;
    broken = write_error_.has_value();
    rest.swap(queue_);
    queued_bytes_ = 0;
  }
  // From here on the writer thread never touches the input again (it only returns), so the rest
  // goes out on this thread: a busy machine that is slow to wake the writer delays nothing.
  if (!broken) {
    rest.push_back(std::move(last_line));
    ::fcntl(stdin_fd_, F_SETFL, ::fcntl(stdin_fd_, F_GETFL) | O_NONBLOCK);
    for (const auto& bytes : rest)
      if (!write_all_before(stdin_fd_, bytes, deadline)) break;
  }
  child_.close_stdin();
  const int exit_fd = child_.exit_fd();
  if (exit_fd < 0) return;
  pollfd ended{exit_fd, POLLIN, 0};
  while (::poll(&ended, 1, static_cast<int>(limit.count())) < 0 && errno == EINTR) {
  }
}

void CoreConnection::kill_group() {
  std::lock_guard lock(child_mutex_);
  if (!child_.reaped()) child_.kill_group(SIGKILL);
}

std::optional<ExitStatus> CoreConnection::reap_if_ended() {
  std::lock_guard lock(child_mutex_);
  if (child_.reaped()) return child_.try_wait();
  // An ended core is left unreaped until its group is killed, so that the group id still names
  // only what it started: nothing it started outlives it, whether it crashed or was told to end.
  siginfo_t ended{};
  if (::waitid(P_PID, pid_, &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == 0) return std::nullopt;
  child_.kill_group(SIGKILL);
  return child_.try_wait();
}

ExitStatus CoreConnection::pump(const CoreOutput& output) {
  const int out_fd = child_.stdout_fd();
  const int err_fd = child_.stderr_fd();
  const int exit_fd = child_.exit_fd();
  for (int fd : {out_fd, err_fd}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  bool out_open = true, err_open = true;
  std::string chunk(1 << 16, '\0');

  // Reads what a stream holds now; answers false at its end (or a read error).
  auto drain = [&](int fd, const std::function<void(std::string_view)>& deliver) {
    for (;;) {
      ssize_t got = ::read(fd, chunk.data(), chunk.size());
      if (got > 0) {
        deliver(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
        continue;
      }
      if (got == 0) return false;
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
      output.read_error(std::strerror(errno));
      return false;
    }
  };

  for (;;) {
    pollfd fds[3];
    nfds_t count = 0;
    if (out_open) fds[count++] = {out_fd, POLLIN, 0};
    if (err_open) fds[count++] = {err_fd, POLLIN, 0};
    if (exit_fd >= 0) fds[count++] = {exit_fd, POLLIN, 0};
    // Without a process descriptor the end is noticed by polling for it.
    int timeout = exit_fd >= 0 ? -1 : 50;
    if (count == 0) timeout = 50;
    if (::poll(fds, count, timeout) < 0 && errno != EINTR) break;
    if (out_open) out_open = drain(out_fd, output.stdout_bytes);
    if (err_open) err_open = drain(err_fd, output.stderr_bytes);
    // Descendants may keep the pipes open after the core itself ended, so the core's own end
    // decides; what it wrote before ending has been drained above.
    if (auto status = reap_if_ended()) {
      if (out_open) drain(out_fd, output.stdout_bytes);
      if (err_open) drain(err_fd, output.stderr_bytes);
      return *status;
    }
  }
  kill_group();
  std::lock_guard lock(child_mutex_);
  return child_.wait();
}

}  // namespace korvane
