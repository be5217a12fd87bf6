#pragma once
// Finding a literal text in the lines of a file's text: spans in UTF-16 code units, left to
// right without overlap, case-sensitive or by lower-casing each character (case_folding.h).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// A match inside a line: UTF-16 offsets, `end` exclusive.
struct TextSpan {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  bool operator==(const TextSpan&) const = default;
};

class TextSearch {
 public:
  // `query` must not be empty.
  TextSearch(std::string query, bool case_sensitive);

  // Every match of `line` (no line break, no final CR).
  std::vector<TextSpan> spans(std::string_view line) const;

  // Calls `on_line` with the number (from 1), the text and the spans of each line of `text`
  // (well-formed UTF-8) that has a match, in order, until it answers false. Lines end at
  // "\n"; one "\r" before it (or at the very end) is not part of the line.
  using OnLine = std::function<bool(std::uint32_t, std::string_view, const std::vector<TextSpan>&)>;
  void for_each_matching_line(std::string_view text, const OnLine& on_line) const;

 private:
  std::vector<TextSpan> exact_spans(std::string_view line, std::string_view query) const;
  std::vector<TextSpan> folded_spans(std::string_view line) const;
  void scan_candidates(std::string_view text, std::string_view haystack, std::string_view needle,
                       const OnLine& on_line) const;

  std::string query_;
  bool case_sensitive_;
  std::u32string lowered_query_;  // case-insensitive
  std::string lowered_ascii_;     // the lowered query as bytes, when it is all ASCII
  bool lowered_is_ascii_ = false;
};

}  // namespace korvane
