/*
 * Polls a condition every 5 ms until it holds or the limit passes; the condition is checked before
 * the clock, so even a zero limit tests it once.
 */
#include "support/eventually.h"

#include <thread>

namespace korvane::testing {

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace korvane::testing
