#pragma once
// The value parsers of the command-line grammar: each turns an argument's text into a typed
// value or answers the refusal message, which names the text exactly as given.

#include <cstdint>
#include <string>

#include "cli/command_line.h"
#include "util/result.h"

namespace korvane {

// ASCII digits only after trimming, no sign, at least 1, within 64 bits.
Result<std::uint64_t> parse_positive_int(const std::string& text);
Result<std::uint64_t> parse_positive_u64(const std::string& text);
// As `parse_positive_int`, and at most 4294967295.
Result<std::uint32_t> parse_positive_u32(const std::string& text);
// Accepted unchanged when not blank and not starting with a hyphen.
Result<std::string> parse_model(const std::string& text);
// `run-MMDD-HHMMSS` (digits not checked as a date), or `session:<n>` with 1 <= n <= 2^63-1.
Result<RunRef> parse_run_id(const std::string& text);

}  // namespace korvane
