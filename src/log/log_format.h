#pragma once
// The text of log lines: the prefix (UTC time stamp, process id, launch origin) and the
// splitting of a message into lines. Pure functions.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "log/launch_origin.h"

namespace korvane {

// Room for the longest time stamp: a 64-bit second count reaches a year of 12 digits.
inline constexpr std::size_t kTimestampCapacity = 32;

// Writes the UTC time stamp `YYYY-MM-DDTHH:MM:SSZ` of `unix_secs` (the year with at least four
// digits, proleptic Gregorian calendar) into `out`, without a terminating zero; answers its
// length. Allocates nothing, so a crash handler may call it.
std::size_t write_log_timestamp(std::uint64_t unix_secs, char (&out)[kTimestampCapacity]);

std::string log_timestamp(std::uint64_t unix_secs);

// "<time stamp> [pid <pid>] [<origin>]".
std::string log_prefix(std::uint64_t unix_secs, std::uint32_t pid, LaunchOrigin origin);

// The lines to append for `message`: split at line feeds (a final one starts no further line,
// trailing carriage returns of each line dropped, an empty message is one empty line); each
// line is the prefix alone when empty, else the prefix, a space and the line; every line ends
// with a line feed.
std::string format_log_text(std::string_view prefix, std::string_view message);

// A copy with every carriage return and line feed replaced by one space.
std::string log_flatten(std::string_view text);

}  // namespace korvane
