/*
 * Runs one project search and renders its result as JSON. `search_project` settles the root first,
 * then builds the matcher and passes each walked file's matches to one `SearchAnswer`, on the
 * calling thread or through `scan_in_parallel`. The answer decides when enough matches are in.
 */
#include "search/project_search.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "files/project_paths.h"
#include "search/file_reader.h"
#include "search/file_scan.h"
#include "search/parallel_scan.h"
#include "search/search_answer.h"
#include "search/search_walk.h"
#include "search/text_search.h"

namespace korvane {

// `hardware_concurrency` may answer 0 when the count is unknown, and 0 threads would select the
// single-threaded route in `search_project`.
unsigned default_search_threads() { return std::max(1u, std::thread::hardware_concurrency()); }

Result<SearchResult> search_project(std::string_view root, std::string_view query, bool case_sensitive,
                                    const SearchWorkers& workers) {
  const auto unreadable = [&](const std::string& message) {
    return Failure{"não foi possível ler " + std::string(root) + ": " + message};
  };
  if (auto refused = check_path_lexical(root)) return unreadable(*refused);
  auto canonical = canonicalize(root);
  if (!canonical) return unreadable(canonical.error());
  struct stat st{};
  if (stat(canonical->c_str(), &st) != 0) return unreadable(system_message(errno));
  // Placed after the root checks, so a bad root fails even for an empty query. `TextSearch` needs
  // a non-empty query, and one with a newline cannot match inside a single line.
  if (query.empty() || query.find('\n') != std::string_view::npos) return SearchResult{};

  const TextSearch search(std::string(query), case_sensitive);
  SearchAnswer answer;
  if (workers.threads == 0) {
    FileReader reader;
    walk_searchable_files(*canonical, [&](WalkedFile file) {
      // The answer of `add` is also the walk's signal to go on, so the walk ends at the first
      // match past the limit.
      return answer.add(scan_file(search, reader, file, answer.wanted()));
    });
  } else {
    scan_in_parallel(*canonical, search, answer, workers.threads, workers.read_ahead);
  }
  return answer.take();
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
