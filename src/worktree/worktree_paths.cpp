/*
 * Derives the folder and the name parts of a worktree from a project path, a time and free text,
 * and tests whether one path lies under another. The project is made canonical before hashing, so
 * spellings that resolve to one real path share a folder. Slug text goes through UTF-8 repair,
 * decoding, lower-casing and accent folding, in that order, and ends as plain ASCII. No state is
 * kept between calls.
 */
#include "worktree/worktree_paths.h"

#include <algorithm>
#include <cstdio>

#include "platform/canonical_path.h"
#include "util/civil_date.h"
#include "util/path_components.h"
#include "util/project_hash.h"
#include "util/utf8.h"

namespace korvane {
namespace {

// The code points of well-formed UTF-8 text.
std::u32string code_points(const std::string& text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte alone decides the length and continuation bytes are not checked, so the text
    // must be repaired first, as worktree_slug does. For `é` (C3 A9) the length is 2, the mask
    // 0x1F leaves 3, and 3 << 6 | 0x29 gives 0xE9.
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back(point);
    i += length;
  }
  return out;
}

// Lower case for ASCII and the Latin-1 letters (the only ones a slug keeps).
char32_t lower(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  // 0xD7 is the multiplication sign, which sits among the capitals but has no lower case.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  return c;
}

// The slug character of a lower-case code point, or 0 for a separator.
char slug_char(char32_t c) {
  if ((c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z')) return static_cast<char>(c);
  struct Fold {
    char32_t first, last;
    char to;
  };
  // Expects lower-case input. Letters outside these ranges, such as `å` (0xE5), become separators.
  static constexpr Fold folds[] = {{0xE0, 0xE4, 'a'}, {0xE7, 0xE7, 'c'}, {0xE8, 0xEB, 'e'}, {0xEC, 0xEF, 'i'},
                                   {0xF1, 0xF1, 'n'}, {0xF2, 0xF6, 'o'}, {0xF9, 0xFC, 'u'}};
  for (const auto& fold : folds)
    if (c >= fold.first && c <= fold.last) return fold.to;
  return 0;
}

bool has_parent_component(const std::vector<std::string>& components) {
  return std::find(components.begin(), components.end(), "..") != components.end();
}

}  // namespace

std::string canonicalize_or_keep(const std::string& path) {
  auto canonical = canonical_path(path);
  return canonical ? canonical->string() : path;
}

std::string project_hash16(const std::string& project) { return project_hash(project).substr(0, 16); }

std::filesystem::path worktrees_dir(const std::filesystem::path& data_dir, const std::string& project) {
  return data_dir / "worktrees" / project_hash16(canonicalize_or_keep(project));
}

std::string worktree_stamp(std::int64_t unix_secs, std::optional<std::uint16_t> suffix) {
  // Times before 1970 are clamped to zero, since the division below is unsigned. For 90061 the day
  // is 1 and 3661 seconds remain, giving `0102-010101`; suffix 0x2A makes it `0102-010101-002a`.
  const auto secs = static_cast<std::uint64_t>(std::max<std::int64_t>(unix_secs, 0));
  const CivilDate date = civil_from_days(secs / 86400);
  const std::uint64_t of_day = secs % 86400;
  char text[24];
  int length = std::snprintf(text, sizeof text, "%02u%02u-%02u%02u%02u", date.month, date.day,
                             static_cast<unsigned>(of_day / 3600), static_cast<unsigned>(of_day / 60 % 60),
                             static_cast<unsigned>(of_day % 60));
  if (suffix) length += std::snprintf(text + length, sizeof text - length, "-%04x", static_cast<unsigned>(*suffix));
  return std::string(text, length);
}

std::string worktree_slug(const std::string& text) {
  std::string slug;
  bool separated = false;
  for (char32_t c : code_points(repair_utf8(text))) {
    if (const char kept = slug_char(lower(c))) {
      slug.push_back(kept);
      separated = false;
    } else if (!separated) {
      // A run of separators yields one hyphen: `Ação, já!` becomes `acao-ja-` here and `acao-ja`
      // after trimming.
      slug.push_back('-');
      separated = true;
    }
  }
  const auto first = slug.find_first_not_of('-');
  // Leading hyphens go before the cut, so they do not use up the 40 characters; trailing ones go
  // after it, because the cut itself may end on a hyphen.
  slug = first == std::string::npos ? std::string() : slug.substr(first, 40);
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return slug.empty() ? "run" : slug;
}

bool is_strictly_inside(const std::string& root, const std::string& path) {
  const auto root_parts = path_components(root);
  const auto path_parts = path_components(path);
  // `/a/b/../c` begins with the components of `/a/b` yet lies outside it, so `..` is refused
  // rather than resolved.
  if (has_parent_component(root_parts) || has_parent_component(path_parts)) return false;
  // Rules out equality and also keeps std::equal from reading past the end of the shorter path.
  // Whole components are compared, so `/a/bc` is not inside `/a/b`.
  if (path_parts.size() <= root_parts.size()) return false;
  return std::equal(root_parts.begin(), root_parts.end(), path_parts.begin());
}

}  // namespace korvane
