#include "search/file_scan.h"

#include <cstring>
#include <optional>

#include "platform/regular_file.h"
#include "search/line_window.h"
#include "util/utf8.h"

namespace korvane {
namespace {

// The binary verdict of the file reader: a zero byte or bytes that are not UTF-8.
bool is_text(std::string_view bytes) {
  return std::memchr(bytes.data(), 0, bytes.size()) == nullptr && is_valid_utf8(bytes);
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

SearchFile scan_file(const TextSearch& search, const std::string& relative, const std::string& path, std::size_t wanted) {
  SearchFile file;
  const auto file_read = read_regular_file(path, kMaxSearchedFileBytes);
  if (!file_read || !is_text(file_read.bytes)) return file;
  search.for_each_matching_line(without_bom(file_read.bytes), [&](std::uint32_t line, std::string_view text,
                                                          const std::vector<TextSpan>& spans) {
    return add_line_matches(file, wanted, line, text, spans);
  });
  if (!file.matches.empty()) file.path = is_valid_utf8(relative) ? relative : repair_utf8(relative);
  return file;
}

}  // namespace korvane
