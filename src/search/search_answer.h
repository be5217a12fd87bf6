#pragma once
// The answer of a project search as its files come in, in walk order: at most
// kMaxSearchMatches matches in all, and `truncated` once a further one shows up.

#include <cstddef>

#include "search/project_search.h"

namespace korvane {

class SearchAnswer {
 public:
  // The most matches the next file needs to yield: those still allowed and one more, which
  // would show that more exist.
  std::size_t wanted() const { return kMaxSearchMatches - result_.total + 1; }

  // Adds the next file in walk order with the matches still allowed (a file without any is not
  // listed). Answers false once a match past the limit came: the answer is decided.
  bool add(SearchFile file);

  SearchResult take() { return std::move(result_); }

 private:
  SearchResult result_;
};

}  // namespace korvane
