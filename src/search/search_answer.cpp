/*
 * Adds files up to the match limit, which keeps `room` from underflowing: at 1990, a file with 15
 * matches keeps 10.
 */
#include "search/search_answer.h"

namespace korvane {

bool SearchAnswer::add(SearchFile file) {
  const std::size_t room = kMaxSearchMatches - result_.total;
  if (file.matches.size() > room) {
    file.matches.resize(room);
    result_.truncated = true;
  }
  result_.total += static_cast<std::uint32_t>(file.matches.size());
  if (!file.matches.empty()) result_.files.push_back(std::move(file));
  return !result_.truncated;
}

}  // namespace korvane
