#pragma once
// A file descriptor closed when it goes out of scope; a negative one (a failed open) is left
// alone. Made straight from the open call: `const OwnedFd file{::open(...)}`.

#include <unistd.h>

namespace korvane {

struct OwnedFd {
  int fd;
  ~OwnedFd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace korvane
