#include "platform/regular_file.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/owned_fd.h"

namespace korvane {
namespace {

RegularFileRead failed(RegularFileRead::Status status, int error = 0) {
  RegularFileRead read;
  read.status = status;
  read.error = error;
  return read;
}

}  // namespace

RegularFileRead read_regular_file(const std::string& path, std::uint64_t max_bytes) {
  using Status = RegularFileRead::Status;
  if (path.empty() || path.find('\0') != std::string::npos) return failed(Status::Failed, path.empty() ? ENOENT : EINVAL);
  const OwnedFd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (file.fd < 0 && errno == ENXIO) return failed(Status::NotAFile);  // a socket
  if (file.fd < 0) return failed(Status::Failed, errno);
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) return failed(Status::Failed, errno);
  if (!S_ISREG(st.st_mode)) return failed(Status::NotAFile);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > max_bytes) return failed(Status::TooLarge);

  // Room for what was measured plus one byte, so the end is seen without growing; never room
  // for more than one byte beyond the limit, which tells a file that grew too large.
  const std::uint64_t most = max_bytes == std::numeric_limits<std::uint64_t>::max() ? max_bytes : max_bytes + 1;
  RegularFileRead read;
  std::string& bytes = read.bytes;
  bytes.resize(static_cast<std::size_t>(std::min(size + 1, most)));
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (got >= most) break;
      bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::uint64_t>(got * 2, 65536), most)));
    }
    const ssize_t n = ::read(file.fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(Status::Failed, errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > max_bytes) return failed(Status::TooLarge);
  bytes.resize(got);
  read.status = Status::Read;
  return read;
}

}  // namespace korvane
