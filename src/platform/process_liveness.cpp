/*
 * Probes a pid without disturbing it; the range check keeps 0 and negative ids, which address
 * groups, away from kill.
 */
#include "platform/process_liveness.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <sys/types.h>

namespace korvane {

bool process_alive(std::int64_t pid) {
  if (pid < 1 || pid > INT32_MAX) return false;
  if (::kill(static_cast<pid_t>(pid), 0) == 0) return true;
  return errno == EPERM;
}

}  // namespace korvane
