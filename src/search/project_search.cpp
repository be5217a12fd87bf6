#include "search/project_search.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "files/project_paths.h"
#include "platform/regular_file.h"
#include "search/line_window.h"
#include "search/search_walk.h"
#include "search/text_search.h"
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

class Collector {
 public:
  explicit Collector(std::string_view query, bool case_sensitive) : search_(std::string(query), case_sensitive) {}

  // Answers false once the limit stopped the search.
  bool search_file(const std::string& relative, const std::string& path) {
    const auto file_read = read_regular_file(path, kMaxSearchedFileBytes);
    if (!file_read || !is_text(file_read.bytes)) return true;
    SearchFile file{is_valid_utf8(relative) ? relative : repair_utf8(relative), {}};
    search_.for_each_matching_line(without_bom(file_read.bytes), [&](std::uint32_t line, std::string_view text,
                                                             const std::vector<TextSpan>& spans) {
      std::optional<LineWindows> windows;
      if (text.size() > kLongLineBytes) windows.emplace(text);
      for (const auto& span : spans) {
        if (result_.total == kMaxSearchMatches) {
          result_.truncated = true;
          return false;
        }
        if (windows) {
          const auto window = windows->around(span.start, span.end);
          file.matches.push_back({line, span.start, span.end, std::string(window.text), window.start});
        } else {
          file.matches.push_back({line, span.start, span.end, std::string(text), std::nullopt});
        }
        ++result_.total;
      }
      return true;
    });
    if (!file.matches.empty()) result_.files.push_back(std::move(file));
    return !result_.truncated;
  }

  SearchResult take() { return std::move(result_); }

 private:
  TextSearch search_;
  SearchResult result_;
};

}  // namespace

Result<SearchResult> search_project(std::string_view root, std::string_view query, bool case_sensitive) {
  const auto unreadable = [&](const std::string& message) {
    return Failure{"não foi possível ler " + std::string(root) + ": " + message};
  };
  if (auto refused = check_path_lexical(root)) return unreadable(*refused);
  auto canonical = canonicalize(root);
  if (!canonical) return unreadable(canonical.error());
  struct stat st{};
  if (stat(canonical->c_str(), &st) != 0) return unreadable(system_message(errno));
  if (query.empty() || query.find('\n') != std::string_view::npos) return SearchResult{};

  Collector collector(query, case_sensitive);
  walk_searchable_files(*canonical, [&](const std::string& relative, const std::string& path) {
    return collector.search_file(relative, path);
  });
  return collector.take();
}

nlohmann::ordered_json search_result_json(const SearchResult& result) {
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  for (const auto& file : result.files) {
    nlohmann::ordered_json matches = nlohmann::ordered_json::array();
    for (const auto& m : file.matches) {
      nlohmann::ordered_json match{{"line", m.line}, {"start", m.start}, {"end", m.end}, {"text", m.text}};
      if (m.text_start) match["textStart"] = *m.text_start;
      matches.push_back(std::move(match));
    }
    files.push_back({{"path", file.path}, {"matches", std::move(matches)}});
  }
  return {{"files", std::move(files)}, {"total", result.total}, {"truncated", result.truncated}};
}

}  // namespace korvane
