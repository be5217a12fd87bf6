#include "report_export/report_name.h"

#include <cstring>
#include <string_view>

#include "util/header_text.h"
#include "util/white_space.h"

namespace korvane {
namespace {

constexpr std::size_t kMaxStemCharacters = 120;

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The text without control characters (C0, DEL, C1) and the characters that file systems or
// shells treat specially. The text is well-formed UTF-8, so a C1 control is always C2 80..C2 9F.
std::string without_unsafe_characters(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7F || std::strchr("\"*:<>?|", c) != nullptr) continue;
    kept.push_back(static_cast<char>(c));
  }
  return kept;
}

// The first `characters` characters of well-formed UTF-8 text.
std::string_view first_characters(std::string_view text, std::size_t characters) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_continuation(static_cast<unsigned char>(text[i]))) continue;
    if (seen == characters) return text.substr(0, i);
    ++seen;
  }
  return text;
}

}  // namespace

std::string suggested_report_name(const std::optional<std::string>& header) {
  const DecodedHeader decoded = decode_header_text(header);
  if (decoded.state != HeaderText::Present) return kFallbackReportName;
  std::string_view text = decoded.text;
  if (const auto slash = text.find_last_of("/\\"); slash != std::string_view::npos) text.remove_prefix(slash + 1);
  const std::string kept = without_unsafe_characters(text);
  std::string_view stem = trim_white_space(kept);
  if (stem.size() > 3 && (stem.ends_with(".pdf") || stem.ends_with(".PDF"))) {
    stem.remove_suffix(4);
    stem = trim_white_space(stem);
  }
  if (stem.empty()) return kFallbackReportName;
  return std::string(trim_white_space(first_characters(stem, kMaxStemCharacters))) + ".pdf";
}

}  // namespace korvane
