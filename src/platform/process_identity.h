#pragma once
// A process told apart from a later one that gets its id: its id, the moment it started (clock
// ticks since boot, from /proc) and the boot it started in.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

struct ProcessIdentity {
  std::int64_t pid = 0;
  std::uint64_t started = 0;
  std::string boot;

  bool operator==(const ProcessIdentity&) const = default;
};

// This process's identity.
ProcessIdentity this_process_identity();

// The identity of the process `pid`; none when no such process runs (a zombie does not).
std::optional<ProcessIdentity> running_process(std::int64_t pid);

// How long ago the process `identity` names started; none when it no longer runs.
std::optional<std::chrono::milliseconds> process_age(const ProcessIdentity& identity);

// Whether the very process `identity` names still runs: one of another boot, a process that
// has ended (a zombie included) and a later process with the same id do not.
bool process_still_runs(const ProcessIdentity& identity);

}  // namespace korvane
