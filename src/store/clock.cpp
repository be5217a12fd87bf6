/*
 * Reads the system clock and cuts it to whole seconds.
 */
#include "store/clock.h"

namespace korvane {

std::uint64_t unix_secs_from(const timespec& clock_value) {
  // Unchecked, -1 would wrap to 18446744073709551615.
  return clock_value.tv_sec < 0 ? 0 : static_cast<std::uint64_t>(clock_value.tv_sec);
}

std::uint64_t now_unix_secs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return unix_secs_from(now);
}

}  // namespace korvane
