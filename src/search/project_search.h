#pragma once
// `project_search`: every occurrence of a literal text in the text files of a project,
// grouped by file, at most 2000 matches.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace korvane {

inline constexpr std::uint32_t kMaxSearchMatches = 2000;
inline constexpr std::uint64_t kMaxSearchedFileBytes = 1048576;

struct SearchMatch {
  std::uint32_t line = 0;   // from 1
  std::uint32_t start = 0;  // UTF-16 offsets in the line, `end` exclusive
  std::uint32_t end = 0;
  // The whole line, without its line break and final CR; for a line longer than
  // kLongLineBytes only the window around this match (line_window.h).
  std::string text;
  std::optional<std::uint32_t> text_start;  // where a window starts in the line, in UTF-16 units
};

struct SearchFile {
  std::string path;  // relative to the canonical root, names joined with "/"
  std::vector<SearchMatch> matches;
};

struct SearchResult {
  std::vector<SearchFile> files;
  std::uint32_t total = 0;
  bool truncated = false;  // more than kMaxSearchMatches exist
};

// The machine's hardware threads (at least one).
unsigned default_search_threads();

// How a search spreads its work. With `threads` 0 the caller's thread reads and scans each file
// as the walk reaches it; otherwise that many worker threads do, with at most `read_ahead`
// files (and one batch the walk is gathering) walked ahead of the answer. The answer is the
// same either way.
struct SearchWorkers {
  unsigned threads = default_search_threads();
  std::size_t read_ahead = 1024;
};

// Searches the project at `root` for `query` (not trimmed; empty finds nothing). Files over
// 1048576 bytes, with a zero byte or invalid UTF-8 are left out; a leading byte-order mark is
// not searched. Fails only when the root cannot be canonicalised or its metadata read:
// "não foi possível ler {root}: {message}".
Result<SearchResult> search_project(std::string_view root, std::string_view query, bool case_sensitive,
                                    const SearchWorkers& workers = {});

// The answer's JSON: {files: [{path, matches: [{line, start, end, text, textStart?}]}], total,
// truncated}; `textStart` only for a match whose text is a window of its line.
nlohmann::ordered_json search_result_json(const SearchResult& result);

}  // namespace korvane
