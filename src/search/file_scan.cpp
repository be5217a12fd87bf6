#include "search/file_scan.h"

#include <cstdint>
#include <cstring>
#include <optional>

#include "search/line_window.h"
#include "util/utf8.h"

namespace korvane {
namespace {

// Where the leading run of ASCII bytes of `bytes` ends, looked at eight bytes at a time.
std::size_t ascii_prefix(std::string_view bytes) {
  constexpr std::uint64_t high_bits = 0x8080808080808080ull;
  std::size_t at = 0;
  for (std::uint64_t word; at + 8 <= bytes.size(); at += 8) {
    std::memcpy(&word, bytes.data() + at, 8);
    if (word & high_bits) break;
  }
  while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) < 0x80) ++at;
  return at;
}

// The binary verdict of the file reader: a zero byte or bytes that are not UTF-8. Source
// files are mostly ASCII, which is valid as it is.
bool is_text(std::string_view bytes) {
  if (std::memchr(bytes.data(), 0, bytes.size()) != nullptr) return false;
  return is_valid_utf8(bytes.substr(ascii_prefix(bytes)));
}

std::string_view without_bom(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

// Adds the matches of one line to `file`, each with the line's number and its text (a window
// of it around the match when the line is long), until the file holds `wanted`; answers false
// once it does.
bool add_line_matches(SearchFile& file, std::size_t wanted, std::uint32_t line, std::string_view text,
                      const std::vector<TextSpan>& spans) {
  std::optional<LineWindows> windows;
  if (text.size() > kLongLineBytes) windows.emplace(text);
  for (const auto& span : spans) {
    if (file.matches.size() == wanted) return false;
    if (windows) {
      const auto window = windows->around(span.start, span.end);
      file.matches.push_back({line, span.start, span.end, std::string(window.text), window.start});
    } else {
      file.matches.push_back({line, span.start, span.end, std::string(text), std::nullopt});
    }
  }
  return file.matches.size() < wanted;
}

}  // namespace

SearchFile scan_file(const TextSearch& search, FileReader& reader, const WalkedFile& walked, std::size_t wanted) {
  SearchFile file;
  const auto bytes = reader.read(walked);
  if (!bytes || !is_text(*bytes)) return file;
  search.for_each_matching_line(without_bom(*bytes), [&](std::uint32_t line, std::string_view text,
                                                         const std::vector<TextSpan>& spans) {
    return add_line_matches(file, wanted, line, text, spans);
  });
  if (!file.matches.empty()) file.path = is_valid_utf8(walked.relative) ? walked.relative : repair_utf8(walked.relative);
  return file;
}

}  // namespace korvane
