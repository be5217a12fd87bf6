#include "files/ignore_rules.h"

#include "platform/regular_file.h"
#include "util/utf8.h"

namespace korvane {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view last_name(std::string_view relative) {
  const auto slash = relative.rfind('/');
  return slash == std::string_view::npos ? relative : relative.substr(slash + 1);
}

}  // namespace

IgnoreRules IgnoreRules::parse(std::string_view text) {
  IgnoreRules rules;
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  int number = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (!is_valid_utf8(line)) break;
    if (auto pattern = parse_gitignore_line(line, number)) rules.patterns_.push_back(std::move(*pattern));
  }
  return rules;
}

std::optional<IgnoreRules> IgnoreRules::load(const std::string& path) {
  const auto content = read_regular_file(path);
  if (!content) return std::nullopt;
  return parse(content.bytes);
}

const GitignorePattern* IgnoreRules::deciding_pattern(std::string_view relative, bool is_folder) const {
  const std::string_view basename = last_name(relative);
  for (auto it = patterns_.rbegin(); it != patterns_.rend(); ++it) {
    if (it->folder_only && !is_folder) continue;
    if (gitignore_pattern_matches(*it, relative, basename)) return &*it;
  }
  return nullptr;
}

IgnoreVerdict IgnoreRules::match(std::string_view relative, bool is_folder) const {
  const GitignorePattern* pattern = deciding_pattern(relative, is_folder);
  if (!pattern) return IgnoreVerdict::NoMatch;
  return pattern->negated ? IgnoreVerdict::Whitelist : IgnoreVerdict::Ignore;
}

}  // namespace korvane
