#pragma once
// The compiled patterns of one ignore file (".gitignore", ".git/info/exclude", the global
// excludes file), anchored at a folder. Shared by the project's tree classification and the
// project search.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/gitignore_pattern.h"

namespace korvane {

enum class IgnoreVerdict { NoMatch, Ignore, Whitelist };

class IgnoreRules {
 public:
  // The patterns of an ignore file's text. A byte-order mark at the start is dropped; blank
  // and comment lines are skipped; a line that is not valid UTF-8 ends the file there.
  static IgnoreRules parse(std::string_view text);

  // The rules of the file `path`: nothing when it is not a regular file (links followed) or
  // cannot be opened; a read error ends the file where it happened.
  static std::optional<IgnoreRules> load(const std::string& path);

  // The verdict for `relative` (names joined with "/", relative to the anchor folder), looking
  // at that path only, never at its parents: the last applicable matching pattern decides.
  IgnoreVerdict match(std::string_view relative, bool is_folder) const;

  // The pattern that decides `match`, or nothing when none matches.
  const GitignorePattern* deciding_pattern(std::string_view relative, bool is_folder) const;

  bool empty() const { return patterns_.empty(); }

 private:
  std::vector<GitignorePattern> patterns_;
};

}  // namespace korvane
