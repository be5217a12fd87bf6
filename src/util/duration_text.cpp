/*
 * Writes a limit in its shortest exact unit: 30000 gives "30 s", 1500 gives "1500 ms".
 */
#include "util/duration_text.h"

namespace korvane {

std::string duration_text(std::chrono::milliseconds limit) {
  if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " s";
  return std::to_string(limit.count()) + " ms";
}

}  // namespace korvane
