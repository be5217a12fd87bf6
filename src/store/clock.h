#pragma once
// The store's clock: whole Unix seconds.

#include <cstdint>
#include <ctime>

namespace korvane {

// Whole seconds since 1970-01-01 00:00:00 UTC from the system clock, truncated; 0 for a
// clock set before 1970. Never fails.
std::uint64_t now_unix_secs();

// The same reading from a clock value, for callers and tests that hold one.
std::uint64_t unix_secs_from(const timespec& clock_value);

}  // namespace korvane
