// Ignore files and the project's ignore state. The input is the ignore text, a NUL, then
// project-relative paths one a line (a trailing "/" marks a folder; lines that are no such
// path are left out). Every verdict must be
// the same when asked twice, and a path in a visible folder classifies the same through the
// shortcut the tree walk takes. One input in four also builds the whole matcher from disk,
// with the text as the root's ".gitignore" and as a nested one.
#include <filesystem>
#include <fstream>

#include "files/gitignore_pattern.h"
#include "files/ignore_matcher.h"
#include "files/ignore_rules.h"
#include "fuzz_input.h"
#include "support/file_tree.h"

using namespace korvane;

namespace {

// Enough paths to reach every rule; more would only make one input slow.
constexpr std::size_t kMostPaths = 16;

struct Query {
  std::string path;
  bool folder;
};

// A path as the tree walk makes them: names without NUL joined by single slashes.
bool is_relative_path(std::string_view path) {
  return !path.empty() && path.front() != '/' && path.back() != '/' && path.find("//") == std::string_view::npos &&
         path.find('\0') == std::string_view::npos;
}

std::vector<Query> queries(std::string_view text) {
  std::vector<Query> out;
  for (std::string& line : fuzz::split_all(text, '\n')) {
    const bool folder = !line.empty() && line.back() == '/';
    if (folder) line.pop_back();
    if (is_relative_path(line)) out.push_back({line, folder});
    if (out.size() == kMostPaths) break;
  }
  return out;
}

std::string parent_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void check_matcher(std::string_view ignore_text, const std::vector<Query>& paths) {
  static testing::FileTree tree;
  tree.folder("sub");
  write_file(tree.path(".gitignore"), ignore_text);
  write_file(tree.path("sub/.gitignore"), ignore_text);
  const IgnoreMatcher matcher = build_ignore_matcher(tree.root(), std::nullopt);
  for (const Query& q : paths) {
    const TreeClass verdict = matcher.classify(q.path, q.folder);
    KORVANE_FUZZ_CHECK(matcher.classify(q.path, q.folder) == verdict);
    const std::string parent = parent_of(q.path);
    if (parent.empty() || matcher.classify(parent, true) == TreeClass::Visible)
      KORVANE_FUZZ_CHECK(matcher.classify_in_visible_folder(q.path, q.folder) == verdict);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const bool from_disk = input.byte() % 4 == 0;
  const std::string_view ignore_text = input.until('\0');
  const std::vector<Query> paths = queries(input.rest());

  const IgnoreRules rules = IgnoreRules::parse(ignore_text);
  for (const Query& q : paths) {
    const IgnoreVerdict verdict = rules.match(q.path, q.folder);
    KORVANE_FUZZ_CHECK(rules.match(q.path, q.folder) == verdict);
    const GitignorePattern* deciding = rules.deciding_pattern(q.path, q.folder);
    KORVANE_FUZZ_CHECK((deciding == nullptr) == (verdict == IgnoreVerdict::NoMatch));
    const std::size_t slash = q.path.rfind('/');
    const std::string_view base = slash == std::string::npos ? std::string_view(q.path) : std::string_view(q.path).substr(slash + 1);
    int line_number = 0;
    for (const std::string& line : fuzz::split_all(ignore_text, '\n'))
      if (auto pattern = parse_gitignore_line(line, ++line_number)) {
        const bool matches = gitignore_pattern_matches(*pattern, q.path, base);
        KORVANE_FUZZ_CHECK(gitignore_pattern_matches(*pattern, q.path, base) == matches);
        (void)wildcard_match(pattern->glob, q.path);
      }
  }
  if (from_disk && ignore_text.find('\0') == std::string_view::npos) check_matcher(ignore_text, paths);
  return 0;
}
