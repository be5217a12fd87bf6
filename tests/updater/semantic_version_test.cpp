/*
 * Parses each offered text and, where it is valid, compares it with the running 2.0.0. Any
 * difference counts, older versions and build metadata included, so 1.9.9 and 2.0.0+build.7 both
 * differ.
 */
#include <gtest/gtest.h>

#include "updater/semantic_version.h"

namespace korvane {
namespace {

TEST(SemanticVersion, OffersAnyOtherVersion) {
  struct Row {
    const char* offered;
    bool valid;
    bool differs;  // from 2.0.0
  };
  const Row rows[] = {
      {"2.0.0", true, false},        {"2.0.1", true, true},     {"1.9.9", true, true},      {"2.0.0-rc.1", true, true},
      {"2.0.0+build.7", true, true}, {"10.20.30", true, true},  {"2.0", false, false},      {"02.0.0", false, false},
      {"2.0.0-", false, false},      {"2.0.0+", false, false},  {"2.0.0-01", false, false}, {"v2.0.0", false, false},
      {"2.0.0-a..b", false, false},  {"2.0.0 ", false, false},  {"", false, false},
  };
  const auto running = *parse_semantic_version("2.0.0");
  for (const auto& row : rows) {
    auto parsed = parse_semantic_version(row.offered);
    EXPECT_EQ(parsed.has_value(), row.valid) << row.offered;
    // Only a parsed version can be compared, so `differs` is never read for the invalid rows.
    if (parsed) EXPECT_EQ(version_differs(*parsed, running), row.differs) << row.offered;
  }
}

}  // namespace
}  // namespace korvane
