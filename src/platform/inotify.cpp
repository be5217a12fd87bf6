/*
 * Turns raw inotify records into FolderEvents on one reader thread. That thread sleeps in poll on
 * two descriptors: the inotify queue, which feeds dispatch, and an eventfd that the destructor
 * writes to end the loop. Two maps, from descriptor to folder and back, are shared between the
 * reader and the callers of the public methods, and mutex_ guards both. The lock is released
 * before the callback runs, so a callback may add or drop watches itself.
 */
#include "platform/inotify.h"

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "platform/threads.h"

namespace korvane {
namespace {

constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW |
                                IN_EXCL_UNLINK;

bool is_within(const std::string& path, const std::string& folder) {
  if (path.compare(0, folder.size(), folder) != 0) return false;
  // A shared prefix is not enough: for the folder /a/b, the path /a/bc has a c at index 4 and is
  // refused, while /a/b/c has a slash there. The root already ends in its slash.
  return path.size() == folder.size() || path[folder.size()] == '/' || folder == "/";
}

std::optional<FolderEvent::Kind> kind_of(std::uint32_t mask) {
  if (mask & IN_CREATE) return FolderEvent::Kind::Create;
  if (mask & (IN_DELETE | IN_DELETE_SELF | IN_UNMOUNT)) return FolderEvent::Kind::Remove;
  if (mask & (IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF)) return FolderEvent::Kind::Rename;
  if (mask & (IN_MODIFY | IN_CLOSE_WRITE)) return FolderEvent::Kind::Modify;
  if (mask & IN_ATTRIB) return FolderEvent::Kind::Metadata;
  return std::nullopt;
}

}  // namespace

Result<std::unique_ptr<FolderNotifier>> FolderNotifier::start(Callback callback, const std::string& thread_name) {
  const int inotify_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_fd < 0) return Failure{std::strerror(errno)};
  const int stop_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stop_fd < 0) {
    const int error = errno;
    ::close(inotify_fd);
    return Failure{std::strerror(error)};
  }
  // From here the notifier owns both descriptors, so when the thread fails to start, the
  // destructor still closes them.
  std::unique_ptr<FolderNotifier> notifier(new FolderNotifier(inotify_fd, stop_fd, std::move(callback)));
  try {
    notifier->reader_ = std::thread([raw = notifier.get(), thread_name] {
      set_thread_name(thread_name);
      raw->read_loop();
    });
  } catch (const std::system_error& error) {
    return Failure{error.what()};
  }
  return notifier;
}

FolderNotifier::FolderNotifier(int inotify_fd, int stop_fd, Callback callback)
    : inotify_fd_(inotify_fd), stop_fd_(stop_fd), callback_(std::move(callback)) {}

FolderNotifier::~FolderNotifier() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t sent = ::write(stop_fd_, &one, sizeof one);
  // The reader must be gone before its descriptors close, or it could poll a closed or reused
  // number.
  if (reader_.joinable()) reader_.join();
  ::close(inotify_fd_);
  ::close(stop_fd_);
}

std::optional<std::string> FolderNotifier::watch(const std::string& path) {
  const int wd = ::inotify_add_watch(inotify_fd_, path.c_str(), kMask);
  if (wd < 0) return std::string(std::strerror(errno));
  std::lock_guard lock(mutex_);
  auto old = descriptors_.find(path);
  // A folder deleted and made again under the same name gets a new descriptor, while the old one's
  // IN_IGNORED may still be queued. Without its old mapping, that late event cannot erase the new
  // watch in dispatch.
  if (old != descriptors_.end() && old->second != wd) folders_.erase(old->second);
  folders_[wd] = path;
  descriptors_[path] = wd;
  return std::nullopt;
}

void FolderNotifier::unwatch_tree(const std::string& path) {
  std::lock_guard lock(mutex_);
  for (auto it = descriptors_.lower_bound(path); it != descriptors_.end() && is_within(it->first, path);) {
    ::inotify_rm_watch(inotify_fd_, it->second);
    // Events still queued for this descriptor then find no folder in dispatch and are dropped.
    folders_.erase(it->second);
    it = descriptors_.erase(it);
  }
}

bool FolderNotifier::is_watched(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return descriptors_.count(path) > 0;
}

std::vector<std::string> FolderNotifier::watched() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> folders;
  for (const auto& [folder, wd] : descriptors_) folders.push_back(folder);
  return folders;
}

void FolderNotifier::read_loop() {
  alignas(inotify_event) char buffer[64 * 1024];
  pollfd fds[2] = {{inotify_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Tested before reading, so a backlog of events cannot delay the stop.
    if (fds[1].revents) return;
    const ssize_t got = ::read(inotify_fd_, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return;
    }
    dispatch(buffer, static_cast<std::size_t>(got));
  }
}

void FolderNotifier::dispatch(const char* buffer, std::size_t length) {
  for (std::size_t offset = 0; offset < length;) {
    const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
    offset += sizeof(inotify_event) + event->len;
    // An overflow belongs to no watch (its descriptor is -1), so it is handled before the lookup.
    if (event->mask & IN_Q_OVERFLOW) {
      callback_(FolderEvent{FolderEvent::Kind::Overflow, {}, false});
      continue;
    }
    std::string folder;
    {
      std::lock_guard lock(mutex_);
      auto found = folders_.find(event->wd);
      if (found == folders_.end()) continue;
      folder = found->second;
      // The kernel has removed this watch, so both maps forget it and the callback hears nothing.
      if (event->mask & IN_IGNORED) {
        descriptors_.erase(folder);
        folders_.erase(found);
        continue;
      }
    }
    const auto kind = kind_of(event->mask);
    if (!kind) continue;
    const bool self = event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT);
    // The kernel pads the name with NULs up to len; building from the pointer stops at the first.
    const std::string name = event->len ? std::string(event->name) : std::string();
    FolderEvent out{*kind, self || name.empty() ? folder : (folder == "/" ? "/" + name : folder + "/" + name),
                    self || (event->mask & IN_ISDIR) != 0};
    callback_(out);
  }
}

}  // namespace korvane
