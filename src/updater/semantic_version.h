#pragma once
// Semantic versions (major.minor.patch, optional pre-release and build metadata) as the update
// server names them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // without its '-'
  std::string build;        // without its '+'

  bool operator==(const SemanticVersion&) const = default;
};

// Parses the strict form: numbers without leading zeros, dot-separated identifiers of
// [0-9A-Za-z-] in the pre-release and build parts. None for anything else.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

// Whether `offered` is an update for `running`: any difference in major, minor, patch,
// pre-release or build metadata counts, so an older version is offered too.
bool version_differs(const SemanticVersion& offered, const SemanticVersion& running);

}  // namespace korvane
