#include "shell/event_spill.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/uio.h>
#include <system_error>
#include <unistd.h>

namespace korvane {

namespace {

constexpr std::size_t kHeaderBytes = sizeof(std::uint64_t) + 1;
// How much is read ahead at a time; a longer event is read on its own.
constexpr std::size_t kReadAhead = 256 * 1024;
// How much read-back file is given back to the file system at a time.
constexpr std::size_t kReleaseStep = 8u * 1024 * 1024;
constexpr std::size_t kFileBlock = 4096;

// An unnamed file in `folder`; where the file system has no unnamed files, a named one removed at once.
int open_unnamed_file(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string pattern = (folder / "events-XXXXXX").string();
  fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(pattern.c_str());
  return fd;
}

}  // namespace

std::unique_ptr<EventSpill> EventSpill::make(const std::filesystem::path& parent) {
  std::error_code error;
  const auto base = parent.empty() ? std::filesystem::temp_directory_path(error) : parent;
  if (error) return nullptr;
  // mkdtemp makes the folder for this user alone; the open file needs it no longer.
  std::string folder = (base / "korvane-events-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return nullptr;
  const int fd = open_unnamed_file(folder);
  ::rmdir(folder.c_str());
  if (fd < 0) return nullptr;
  return std::unique_ptr<EventSpill>(new EventSpill(fd));
}

EventSpill::~EventSpill() { ::close(fd_); }

bool EventSpill::append(std::string_view text, bool at_once) {
  char header[kHeaderBytes];
  const std::uint64_t size = text.size();
  std::memcpy(header, &size, sizeof size);
  header[sizeof size] = at_once ? 1 : 0;
  iovec parts[2] = {{header, kHeaderBytes}, {const_cast<char*>(text.data()), text.size()}};
  std::size_t done = 0;
  const std::size_t total = kHeaderBytes + text.size();
  while (done < total) {
    // The parts not written yet, from `done` on.
    iovec left[2];
    int count = 0;
    for (std::size_t i = 0, start = 0; i < 2; start += parts[i].iov_len, ++i) {
      if (done >= start + parts[i].iov_len) continue;
      const std::size_t skip = done > start ? done - start : 0;
      left[count++] = {static_cast<char*>(parts[i].iov_base) + skip, parts[i].iov_len - skip};
    }
    const ssize_t wrote = ::pwritev(fd_, left, count, static_cast<off_t>(written_ + done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      // What part of it did go in stays past the end, where the next append writes over it.
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  written_ += total;
  if (at_once) ++at_once_;
  return true;
}

bool EventSpill::read_at(std::size_t offset, char* into, std::size_t count) const {
  while (count > 0) {
    const ssize_t got = ::pread(fd_, into, count, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    into += got;
    offset += static_cast<std::size_t>(got);
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

// Makes the `count` bytes from `read_` on readable in the buffer.
bool EventSpill::hold(std::size_t count) {
  const std::size_t held = buffer_at_ + buffer_.size() - read_;
  if (held >= count) return true;
  if (count > written_ - read_) return false;
  const std::size_t want = std::min(std::max(count, kReadAhead), written_ - read_);
  std::string next(want, '\0');
  std::memcpy(next.data(), buffer_.data() + (read_ - buffer_at_), held);
  if (!read_at(read_ + held, next.data() + held, want - held)) return false;
  buffer_ = std::move(next);
  buffer_at_ = read_;
  return true;
}

std::optional<std::size_t> EventSpill::next_size() {
  if (empty() || !hold(kHeaderBytes)) return std::nullopt;
  std::uint64_t size = 0;
  std::memcpy(&size, buffer_.data() + (read_ - buffer_at_), sizeof size);
  return static_cast<std::size_t>(size);
}

std::optional<EventSpill::Event> EventSpill::read() {
  const auto size = next_size();
  if (!size) return std::nullopt;
  Event event;
  event.at_once = buffer_[read_ - buffer_at_ + sizeof(std::uint64_t)] != 0;
  if (*size <= kReadAhead) {
    if (!hold(kHeaderBytes + *size)) return std::nullopt;
    event.text.assign(buffer_.data() + (read_ - buffer_at_) + kHeaderBytes, *size);
  } else {
    // A long event goes straight from the file into its text, past the buffer.
    const std::size_t start = read_ + kHeaderBytes;
    const std::size_t held = std::min(buffer_at_ + buffer_.size() - start, *size);
    event.text.resize(*size);
    std::memcpy(event.text.data(), buffer_.data() + (start - buffer_at_), held);
    if (!read_at(start + held, event.text.data() + held, *size - held)) return std::nullopt;
    buffer_.clear();
    buffer_at_ = start + *size;
  }
  if (event.at_once) --at_once_;
  consumed(kHeaderBytes + *size);
  return event;
}

void EventSpill::consumed(std::size_t count) {
  read_ += count;
  if (empty()) {
    // Read to its end: the file starts again, and the space it took goes back at once.
    if (::ftruncate(fd_, 0) == 0) {
      written_ = read_ = released_ = buffer_at_ = 0;
      buffer_.clear();
    }
    return;
  }
  const std::size_t release_to = read_ / kFileBlock * kFileBlock;
  if (release_to - released_ >= kReleaseStep &&
      ::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(released_),
                  static_cast<off_t>(release_to - released_)) == 0)
    released_ = release_to;
}

}  // namespace korvane
