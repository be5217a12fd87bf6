#include "search/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/owned_fd.h"
#include "search/project_search.h"

namespace korvane {
namespace {

// Room for the largest file searched and one byte more, which tells a file that grew too large.
constexpr std::size_t kMostBytes = kMaxSearchedFileBytes + 1;

}  // namespace

void FileReader::reserve(std::size_t bytes, std::size_t kept) {
  if (bytes <= capacity_) return;
  const std::size_t grown = std::min(std::max(bytes, capacity_ * 2), kMostBytes);
  auto larger = std::make_unique_for_overwrite<char[]>(grown);
  if (kept > 0) std::memcpy(larger.get(), buffer_.get(), kept);
  buffer_ = std::move(larger);
  capacity_ = grown;
}

std::optional<std::string_view> FileReader::read(const WalkedFile& file) {
  const OwnedFd opened{open_walked_file(file)};
  if (opened.fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(opened.fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > kMaxSearchedFileBytes) return std::nullopt;

  // The measured size is read and no more: a further read only to see the end would cost a
  // system call for every file. A file measured empty (some file systems report no size) is
  // read to its end.
  std::size_t got = 0;
  reserve(static_cast<std::size_t>(size) + 1, 0);
  for (;;) {
    if (size > 0 && got == size) break;
    if (got == capacity_) {
      if (got == kMostBytes) return std::nullopt;
      reserve(capacity_ + 1, got);
    }
    const ssize_t n = ::read(opened.fd, buffer_.get() + got, capacity_ - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > kMaxSearchedFileBytes) return std::nullopt;
  return std::string_view(buffer_.get(), got);
}

}  // namespace korvane
