/*
 * Splits, trims and decodes the bytes that git prints. The functions returning string_view point
 * into the caller's text, which must outlive them; those returning strings own their copies.
 * Decoding repairs invalid UTF-8 instead of failing.
 */
#include "git/git_text.h"

#include <charconv>

#include "util/white_space.h"
#include "util/utf8.h"

namespace korvane {

std::string trim_text(std::string_view text) { return std::string(trim_white_space(text)); }

bool holds_white_space(std::string_view text) {
  // White space starts at i when trimming the rest of the text moves its beginning: in "a b" this
  // happens at i = 1.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (trim_white_space(text.substr(i)).data() != text.data() + i) return true;
  return false;
}

std::string decode(std::string_view bytes) {
  return is_valid_utf8(bytes) ? std::string(bytes) : repair_utf8(bytes);
}

std::string decode_trimmed(std::string_view bytes) { return trim_text(decode(bytes)); }

// "a\r\nb\n" gives a and b: a final line feed adds no empty line, unlike in split_at.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::vector<std::string> collect_lines(std::string_view text) {
  std::vector<std::string> out;
  for (auto line : split_lines(text)) {
    auto trimmed = trim_text(line);
    if (!trimmed.empty()) out.push_back(std::move(trimmed));
  }
  return out;
}

// Always gives at least one piece, and a trailing separator gives an empty last one.
std::vector<std::string_view> split_at(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (;;) {
    const auto at = text.find(separator);
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
  }
}

std::vector<std::string> split_nul_list(std::string_view bytes) {
  std::vector<std::string> out;
  for (auto piece : split_at(bytes, '\0'))
    if (!piece.empty()) out.push_back(decode(piece));
  return out;
}

std::optional<std::uint32_t> parse_count(std::string_view text) {
  // from_chars accepts no plus sign, so one is removed first: "+7" gives 7, while "-1", "7x" and
  // 4294967296 give none.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace korvane
