/*
 * Settles by a file lock which process listens on a Unix socket and which one sends its arguments
 * there. claim_single_instance takes the lock and becomes the listener through listen_first or,
 * finding it busy, goes through hand_over. The message travels as NUL-ended strings, the sender's
 * half-close marks its end, and one byte answers it. On the listening side accept_loop handles one
 * connection at a time on its own thread and passes each decoded hand-over to the callback. The
 * listener owns the lock descriptor, so the claim lasts as long as the object.
 */
#include "platform/single_instance.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>

#include "platform/file_lock.h"
#include "platform/private_dir.h"
#include "platform/threads.h"

namespace korvane {
namespace {

constexpr std::size_t kMaxHandoverBytes = 1 << 20;
// One budget for a whole exchange: each side works out a single deadline from it, so retries and
// partial transfers do not renew the time.
constexpr auto kPatience = std::chrono::seconds(10);
constexpr char kAcknowledged = '1';

std::string errno_text() { return std::strerror(errno); }

// The hand-over on the wire: the working directory, then each argument, each ended by a NUL.
std::string encode(const Handover& handover) {
  // For cwd "/a" and arguments "x" and "y" this gives "/a\0x\0y\0", 7 bytes; an empty argument
  // survives as a lone NUL.
  std::string bytes = handover.cwd + '\0';
  for (const auto& arg : handover.args) bytes += arg + '\0';
  return bytes;
}

// The check for a final NUL guarantees that every find below succeeds and that there is at least
// one part, which becomes the cwd. "/a\0x\0" is cut at 2 and 4, giving cwd "/a" and the argument
// "x".
std::optional<Handover> decode(const std::string& bytes) {
  if (bytes.empty() || bytes.back() != '\0') return std::nullopt;
  std::vector<std::string> parts;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = bytes.find('\0', start);
    parts.emplace_back(bytes, start, end - start);
    start = end + 1;
  }
  Handover handover;
  handover.cwd = parts.front();
  handover.args.assign(parts.begin() + 1, parts.end());
  return handover;
}

// A failed query counts as a stranger, so callers refuse the peer when its identity cannot be
// told.
bool peer_is_this_user(int fd) {
  ucred cred{};
  socklen_t size = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == geteuid();
}

// Never negative, because poll would take a negative time-out as waiting without end; a passed
// deadline gives 0, a single check that does not block.
int remaining_ms(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

bool wait_for(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int ready = poll(&p, 1, remaining_ms(deadline));
    // A hang-up or error on the descriptor also counts as ready; the send or recv that follows
    // reports it.
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

bool send_all(int fd, const std::string& bytes, std::chrono::steady_clock::time_point deadline) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    if (!wait_for(fd, POLLOUT, deadline)) return false;
    // Without MSG_NOSIGNAL, a peer that has already closed would end this process with SIGPIPE
    // instead of making the send fail.
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads until the peer closes its side; none on a time-out, an error or too many bytes.
std::optional<std::string> receive_all(int fd, std::chrono::steady_clock::time_point deadline) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    if (!wait_for(fd, POLLIN, deadline)) return std::nullopt;
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
    // Tested after the append, so the buffer can pass the limit by up to 4096 bytes before it is
    // refused; exactly 1048576 bytes are still accepted.
    if (bytes.size() > kMaxHandoverBytes) return std::nullopt;
  }
}

Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // A text as long as sun_path is refused too, since the copy below needs one more byte for the
  // NUL.
  if (text.size() >= sizeof address.sun_path) return Failure{"caminho longo demais para um socket: " + text};
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

Result<std::unique_ptr<InstanceListener>> listen_first(int lock_fd, const std::filesystem::path& path) {
  auto address = socket_address(path);
  if (!address) return address.failure();
  unlink(path.c_str());  // left by a process that ended without removing it; the lock is ours
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Failure{"socket: " + errno_text()};
  // Nobody can connect before listen(), so the mode is narrowed before anyone could.
  if (bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 || chmod(path.c_str(), 0600) != 0 ||
      listen(fd, 16) != 0) {
    // Taken before close and unlink, which may overwrite errno.
    const std::string error = errno_text();
    close(fd);
    unlink(path.c_str());
    return Failure{"não foi possível escutar em " + path.string() + ": " + error};
  }
  // From here the listener owns both descriptors; on the failures above, lock_fd stays with the
  // caller to close.
  return std::make_unique<InstanceListener>(lock_fd, fd, path);
}

Result<InstanceClaim> hand_over(const std::filesystem::path& path, const Handover& handover) {
  auto address = socket_address(path);
  if (!address) return address.failure();
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Failure{"socket: " + errno_text()};
    if (connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
      const int error = errno;
      close(fd);
      // The running process holds the lock but may not listen yet.
      if ((error == ENOENT || error == ECONNREFUSED) && remaining_ms(deadline) > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      return Failure{"o processo em execução não atende em " + path.string() + ": " + std::strerror(error)};
    }
    if (!peer_is_this_user(fd)) {
      close(fd);
      return Failure{"o socket " + path.string() + " pertence a outro usuário"};
    }
    char answer = 0;
    // The half-close must come before waiting for the answer: the listener reads until end of
    // stream, so without it both sides would wait for each other until the deadline.
    const bool delivered = send_all(fd, encode(handover), deadline) && shutdown(fd, SHUT_WR) == 0 &&
                           wait_for(fd, POLLIN, deadline) && recv(fd, &answer, 1, 0) == 1 && answer == kAcknowledged;
    close(fd);
    if (!delivered) return Failure{"o processo em execução não respondeu"};
    return InstanceClaim{HandedOver{}};
  }
}

}  // namespace

InstanceListener::InstanceListener(int lock_fd, int socket_fd, std::filesystem::path socket_path)
    : lock_fd_(lock_fd), socket_fd_(socket_fd), wake_fd_(eventfd(0, EFD_CLOEXEC)), socket_path_(std::move(socket_path)) {}

// The thread is joined before its descriptors are closed, so it cannot poll a reused number. The
// socket file goes before the lock: in the other order a new process could take the lock and bind,
// and its fresh socket would be removed here. Must not run on the receiving thread, which cannot
// join itself.
InstanceListener::~InstanceListener() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wake_fd_, &one, sizeof one);
    thread_.join();
  }
  close(socket_fd_);
  unlink(socket_path_.c_str());
  close(wake_fd_);
  close(lock_fd_);
}

void InstanceListener::serve(std::function<void(Handover)> receive) {
  // Set before the thread starts, as accept_loop reads it without a lock.
  receive_ = std::move(receive);
  thread_ = std::thread([this] { accept_loop(); });
}

void InstanceListener::accept_loop() {
  set_thread_name("korvane-single-instance");
  for (;;) {
    pollfd fds[2] = {{socket_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Checked ahead of the socket, so a stop request wins over launches still waiting in the
    // queue.
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & (POLLERR | POLLNVAL)) != 0) return;
    const int connection = accept4(socket_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    std::optional<Handover> handover;
    if (peer_is_this_user(connection)) {
      const auto deadline = std::chrono::steady_clock::now() + kPatience;
      if (auto bytes = receive_all(connection, deadline)) handover = decode(*bytes);
      // Answered before the callback runs, so the later launch need not wait for whatever receive_
      // does; a malformed message gets no answer, and its sender sees the connection close.
      if (handover) send_all(connection, std::string(1, kAcknowledged), deadline);
    }
    close(connection);
    if (handover) receive_(std::move(*handover));
  }
}

Result<InstanceClaim> claim_single_instance(const std::filesystem::path& runtime_dir, const std::string& name,
                                            const Handover& handover) {
  if (auto error = create_private_dirs(runtime_dir)) return Failure{runtime_dir.string() + ": " + *error};
  if (auto error = check_private_dir(runtime_dir)) return Failure{runtime_dir.string() + ": " + *error};
  const auto lock_path = runtime_dir / (name + ".lock");
  const int lock_fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_fd < 0) return Failure{lock_path.string() + ": " + errno_text()};
  std::string error;
  switch (try_lock_first_byte(lock_fd, error)) {
    case LockAttempt::Locked: {
      auto listener = listen_first(lock_fd, runtime_dir / (name + ".sock"));
      // Without a socket the lock is given up as well; keeping it would make later launches wait
      // for a listener that never comes.
      if (!listener) {
        close(lock_fd);
        return listener.failure();
      }
      return InstanceClaim{std::move(*listener)};
    }
    case LockAttempt::Busy:
      close(lock_fd);
      return hand_over(runtime_dir / (name + ".sock"), handover);
    case LockAttempt::Failed: break;
  }
  close(lock_fd);
  return Failure{lock_path.string() + ": " + error};
}

std::optional<std::int64_t> single_instance_holder(const std::filesystem::path& runtime_dir, const std::string& name) {
  auto address = socket_address(runtime_dir / (name + ".sock"));
  if (!address) return std::nullopt;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  std::optional<std::int64_t> holder;
  ucred cred{};
  socklen_t size = sizeof cred;
  // The kernel completes the connection once the other side listens, even before serve is called.
  // The listener then reads an empty message, which decode rejects, so the probe triggers no
  // hand-over. The pid is that of the process that called listen.
  if (connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0 &&
      getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == geteuid() && cred.pid > 0)
    holder = cred.pid;
  close(fd);
  return holder;
}

}  // namespace korvane
