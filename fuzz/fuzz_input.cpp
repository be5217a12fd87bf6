/*
 * Prints a broken property and its place to stderr, then aborts the process.
 */
#include "fuzz_input.h"

#include <cstdio>
#include <cstdlib>

namespace korvane::fuzz {

void property_failed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, condition);
  std::abort();
}

}  // namespace korvane::fuzz
