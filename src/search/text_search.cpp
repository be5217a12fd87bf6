/*
 * Finds a literal query in a text and reports the matching lines with UTF-16 spans. The
 * constructor prepares the query once, and `for_each_matching_line` picks the route.
 * Case-sensitive searches and all-ASCII texts jump from hit to hit in `scan_candidates`, while
 * other texts go line by line through `spans`, which decodes and lowers only lines holding
 * non-ASCII bytes. On both routes, a visitor answering false ends the scan.
 */
#include "search/text_search.h"

#include <string.h>

#include <algorithm>

#include "search/case_folding.h"

namespace korvane {
namespace {

bool is_ascii(std::string_view text) {
  unsigned char any = 0;
  for (unsigned char c : text) any |= c;
  return any < 0x80;
}

// UTF-16 length of well-formed UTF-8: one unit per character, two for four-byte ones.
std::uint32_t utf16_length(std::string_view text) {
  std::uint32_t units = 0;
  // Continuation bytes add nothing and a lead byte from 0xF0 adds a second unit: C3 A9 gives 1, F0
  // 9F 98 80 gives 2.
  for (unsigned char c : text) units += ((c & 0xC0) != 0x80) + (c >= 0xF0);
  return units;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Keeps the length, so a byte offset in the copy is the same offset in the original;
// `scan_candidates` depends on this.
std::string ascii_lowered(std::string_view text) {
  std::string out(text.size(), '\0');
  std::transform(text.begin(), text.end(), out.begin(), ascii_lower);
  return out;
}

std::string_view without_final_cr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// `from` must not exceed the haystack's size, or the unsigned subtraction wraps.
const char* find_bytes(std::string_view haystack, std::size_t from, std::string_view needle) {
  return static_cast<const char*>(
      memmem(haystack.data() + from, haystack.size() - from, needle.data(), needle.size()));
}

// One lowered character of a line, with the line character it came from.
struct FoldedUnit {
  char32_t point;
  std::uint32_t source;  // index of the line character
  bool first;            // first of that character's lowered characters
  bool last;             // last of them
};

}  // namespace

TextSearch::TextSearch(std::string query, bool case_sensitive)
    : query_(std::move(query)), case_sensitive_(case_sensitive) {
  if (case_sensitive_) return;
  lowered_query_ = lower_text(query_);
  // Tested after lowering, because a non-ASCII character can have an ASCII lower case in Unicode
  // (U+212A gives `k`).
  lowered_is_ascii_ = std::all_of(lowered_query_.begin(), lowered_query_.end(), [](char32_t c) { return c < 0x80; });
  if (lowered_is_ascii_)
    for (char32_t c : lowered_query_) lowered_ascii_ += static_cast<char>(c);
}

std::vector<TextSpan> TextSearch::spans(std::string_view line) const {
  if (case_sensitive_) return exact_spans(line, query_);
  // An ASCII line lowers to ASCII, so a lowered query with any other character cannot occur in it.
  if (is_ascii(line)) return lowered_is_ascii_ ? exact_spans(ascii_lowered(line), lowered_ascii_) : std::vector<TextSpan>{};
  return folded_spans(line);
}

std::vector<TextSpan> TextSearch::exact_spans(std::string_view line, std::string_view query) const {
  std::vector<TextSpan> out;
  const std::uint32_t query_units = utf16_length(query);
  std::size_t counted = 0;
  std::uint32_t units = 0;
  // `counted` is both where the next search starts and the byte up to which `units` is measured.
  // Resuming after the whole hit keeps matches apart: `aa` in `aaaa` gives 0-2 and 2-4.
  for (const char* hit; counted <= line.size() && (hit = find_bytes(line, counted, query)) != nullptr;) {
    const auto at = static_cast<std::size_t>(hit - line.data());
    // Measures just the gap since the last hit. For `ab` in `é ab` the hit is at byte 3, but the
    // gap is 2 units, so the span is 2-4.
    units += utf16_length(line.substr(counted, at - counted));
    out.push_back({units, units + query_units});
    units += query_units;
    counted = at + query.size();
  }
  return out;
}

std::vector<TextSpan> TextSearch::folded_spans(std::string_view line) const {
  std::vector<FoldedUnit> units;
  std::vector<std::uint32_t> offsets;  // UTF-16 offset of each line character, then the length
  units.reserve(line.size());
  offsets.reserve(line.size() + 1);
  std::uint32_t offset = 0;
  for (std::size_t i = 0; i < line.size();) {
    const auto lead = static_cast<unsigned char>(line[i]);
    // The lead byte alone gives the length and the continuation bytes are read without a bounds
    // check, so the line must be well-formed UTF-8.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask keeps the payload bits of the lead byte: for C3 A9 it is 0x1F, leaving 3, and the
    // next byte makes it 0xE9.
    char32_t point = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) point = (point << 6) | (static_cast<unsigned char>(line[i + k]) & 0x3F);
    const auto source = static_cast<std::uint32_t>(offsets.size());
    const LoweredChar lowered = lower_code_point(point);
    for (unsigned char k = 0; k < lowered.size; ++k)
      units.push_back({lowered.points[k], source, k == 0, k + 1 == lowered.size});
    offsets.push_back(offset);
    offset += length == 4 ? 2 : 1;
    i += length;
  }
  // The closing entry lets a match on the last character look up `source + 1` for its end.
  offsets.push_back(offset);

  std::vector<TextSpan> out;
  const std::size_t m = lowered_query_.size();
  if (m == 0 || m > units.size()) return out;
  for (std::size_t p = 0; p + m <= units.size();) {
    // A match must cover whole characters. Where one character lowers to two points, a query equal
    // to the first point alone is refused, since no span could mark half a character.
    bool match = units[p].first && units[p + m - 1].last;
    for (std::size_t k = 0; match && k < m; ++k) match = units[p + k].point == lowered_query_[k];
    if (!match) {
      ++p;
      continue;
    }
    // Offsets come from the original characters, so the span fits the line as written even when
    // lowering changed its length.
    out.push_back({offsets[units[p].source], offsets[units[p + m - 1].source + 1]});
    p += m;
  }
  return out;
}

// Jumps from one occurrence of `needle` in `haystack` (the text, or its lowered copy of the
// same length) to the next, and hands each line holding one to `spans`.
void TextSearch::scan_candidates(std::string_view text, std::string_view haystack, std::string_view needle,
                                 const OnLine& on_line) const {
  std::uint32_t line_number = 1;
  std::size_t counted = 0;  // newlines are counted up to here
  for (std::size_t cursor = 0; cursor < text.size();) {
    const char* hit = find_bytes(haystack, cursor, needle);
    if (hit == nullptr) return;
    const auto at = static_cast<std::size_t>(hit - haystack.data());
    const void* previous = memrchr(text.data() + cursor, '\n', at - cursor);
    // `cursor` is always at a line start, so with no newline between it and the hit, the line
    // begins at `cursor`.
    const std::size_t line_start =
        previous ? static_cast<std::size_t>(static_cast<const char*>(previous) - text.data()) + 1 : cursor;
    line_number += static_cast<std::uint32_t>(std::count(text.begin() + counted, text.begin() + line_start, '\n'));
    counted = line_start;
    const void* next = memchr(text.data() + at, '\n', text.size() - at);
    const std::size_t line_end = next ? static_cast<std::size_t>(static_cast<const char*>(next) - text.data()) : text.size();
    const auto length = without_final_cr(text.substr(line_start, line_end - line_start)).size();
    const auto spans = exact_spans(haystack.substr(line_start, length), needle);
    // The spans are searched anew without the final CR, so a hit that needed that CR leaves none
    // and the line is passed over.
    if (!spans.empty() && !on_line(line_number, text.substr(line_start, length), spans)) return;
    // One hit settles the whole line, as `exact_spans` already found the others. On a last line
    // without a newline this goes past the end and stops the loop.
    cursor = line_end + 1;
  }
}

void TextSearch::for_each_matching_line(std::string_view text, const OnLine& on_line) const {
  if (case_sensitive_) return scan_candidates(text, text, query_, on_line);
  const bool ascii_text = is_ascii(text);
  if (ascii_text && !lowered_is_ascii_) return;
  if (ascii_text) {
    const std::string lowered = ascii_lowered(text);
    return scan_candidates(text, lowered, lowered_ascii_, on_line);
  }
  std::uint32_t line_number = 0;
  // `start` may equal the size, after a final newline or for an empty text; that empty line has no
  // spans, and the missing newline then ends the loop.
  for (std::size_t start = 0; start <= text.size();) {
    ++line_number;
    const void* next = memchr(text.data() + start, '\n', text.size() - start);
    const std::size_t end = next ? static_cast<std::size_t>(static_cast<const char*>(next) - text.data()) : text.size();
    const std::string_view line = without_final_cr(text.substr(start, end - start));
    const auto found = spans(line);
    if (!found.empty() && !on_line(line_number, line, found)) return;
    if (!next) return;
    start = end + 1;
  }
}

}  // namespace korvane
