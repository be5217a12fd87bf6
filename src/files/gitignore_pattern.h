#pragma once
// One line of an ignore file compiled to a pattern, with git's wildcard rules: "*" and "?"
// never cross a "/", "**" between slashes spans folders, bracket expressions with ranges and
// classes, a backslash quotes the next character. Letter case must match; bytes are compared.

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

struct GitignorePattern {
  enum class Shape { Literal, Suffix, Wildcard };

  std::string glob;          // the pattern proper: no "!", no trailing "/", no leading "/"
  bool negated = false;      // a leading "!": a match whitelists
  bool folder_only = false;  // a trailing "/": applies to folders only
  bool anchored = false;     // a "/" before the end: matched against the whole relative path
  Shape shape = Shape::Wildcard;
  std::string literal;       // Literal: the whole name; Suffix: what follows the leading "*"
  int line = 0;              // 1-based line number in its file
};

// The pattern of one line (its line break already removed), or nothing for blank and comment
// lines.
std::optional<GitignorePattern> parse_gitignore_line(std::string_view line, int line_number);

// Whether `pattern` matches `relative` (slash-separated, relative to the pattern's folder),
// whose last name is `basename`. The folder-only rule is the caller's.
bool gitignore_pattern_matches(const GitignorePattern& pattern, std::string_view relative, std::string_view basename);

// git's wildcard match of `glob` against all of `text`, "/" being a path separator.
bool wildcard_match(std::string_view glob, std::string_view text);

}  // namespace korvane
