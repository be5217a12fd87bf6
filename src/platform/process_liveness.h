#pragma once
// Whether a process id names a running process (kill with signal 0).

#include <cstdint>

namespace korvane {

// Ids below 1 or above the largest process id are not alive; a process of another user
// (EPERM) is alive.
bool process_alive(std::int64_t pid);

}  // namespace korvane
