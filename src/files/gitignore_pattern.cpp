/*
 * Parses ignore-file lines and matches paths against them. Parsing strips the markers into flags
 * and picks a shape, so plain names and "*.ext" patterns need just a string comparison; the rest
 * go to match_from, a backtracking matcher that calls itself for the possible lengths of a star.
 * Its abort outcomes tell outer stars when trying further lengths is pointless.
 */
#include "files/gitignore_pattern.h"

#include <cctype>

namespace korvane {
namespace {

// NoMatch lets an enclosing star try a longer span. AbortAll ends the whole search, as when the
// text has run out. AbortToDoubleStar means a single star met a "/", so just a "**" further out
// may go on.
enum class Outcome { Match, NoMatch, AbortAll, AbortToDoubleStar };

// The backslash counts too: a pattern with a quoted character needs the matcher to unquote it and
// cannot be compared as plain text.
bool is_wildcard_char(char c) { return c == '*' || c == '?' || c == '[' || c == '\\'; }

// `known` separates a class that does not contain the byte from a name that is no class at all.
bool in_class(std::string_view name, unsigned char c, bool& known) {
  known = true;
  if (name == "alnum") return std::isalnum(c);
  if (name == "alpha") return std::isalpha(c);
  if (name == "blank") return c == ' ' || c == '\t';
  if (name == "cntrl") return std::iscntrl(c);
  if (name == "digit") return std::isdigit(c);
  if (name == "graph") return std::isgraph(c);
  if (name == "lower") return std::islower(c);
  if (name == "print") return std::isprint(c);
  if (name == "punct") return std::ispunct(c);
  if (name == "space") return std::isspace(c);
  if (name == "upper") return std::isupper(c);
  if (name == "xdigit") return std::isxdigit(c);
  known = false;
  return false;
}

// A bracket expression at p[i] == '[' against the text byte `t`. Advances `i` to its closing
// "]". Answers AbortAll for an unterminated expression or an unknown class.
Outcome match_bracket(std::string_view p, std::size_t& i, unsigned char t) {
  // Reading past the end gives 0, which the loop below takes as an unterminated expression.
  auto at = [&](std::size_t k) -> unsigned char { return k < p.size() ? static_cast<unsigned char>(p[k]) : 0; };
  unsigned char pc = at(++i);
  if (pc == '^') pc = '!';
  const bool negated = pc == '!';
  if (negated) pc = at(++i);
  unsigned char prev = 0;
  bool matched = false;
  // The body runs before the test for "]", so a "]" in first place is a member: "[]a]" accepts "]"
  // and "a".
  do {
    if (!pc) return Outcome::AbortAll;
    if (pc == '\\') {
      pc = at(++i);
      if (!pc) return Outcome::AbortAll;
      if (t == pc) matched = true;
    } else if (pc == '-' && prev && at(i + 1) && at(i + 1) != ']') {
      pc = at(++i);
      if (pc == '\\') {
        pc = at(++i);
        if (!pc) return Outcome::AbortAll;
      }
      if (t <= pc && t >= prev) matched = true;
      pc = 0;
    } else if (pc == '[' && at(i + 1) == ':') {
      const std::size_t name_start = i + 2;
      std::size_t k = name_start;
      while (at(k) && at(k) != ']') ++k;
      if (!at(k)) return Outcome::AbortAll;
      if (k == name_start || at(k - 1) != ':') {
        // Not a "[:class:]": the "[" stands for itself.
        if (t == '[') matched = true;
        pc = '[';
        // `continue` jumps straight to the loop test, past the shared advance at the bottom, so
        // that step is done here by hand.
        prev = pc;
        pc = at(++i);
        continue;
      }
      bool known = false;
      // For "[[:digit:]]", `i` is 1, `name_start` 3 and `k` 9, which cuts out 5 characters,
      // "digit". `i` then moves to the inner "]".
      if (in_class(p.substr(name_start, k - 1 - name_start), t, known)) matched = true;
      if (!known) return Outcome::AbortAll;
      i = k;
      pc = 0;
    } else if (t == pc) {
      matched = true;
    }
    prev = pc;
    pc = at(++i);
  } while (pc != ']');
  // A bracket does not match "/", not even a negated one such as "[!a]".
  if (matched == negated || t == '/') return Outcome::NoMatch;
  return Outcome::Match;
}

Outcome match_from(std::string_view p, std::size_t pi, std::string_view t, std::size_t ti) {
  for (; pi < p.size(); ++pi, ++ti) {
    char pc = p[pi];
    // With the text used up, only a star can still match, as it may stand for nothing.
    if (ti >= t.size() && pc != '*') return Outcome::AbortAll;
    switch (pc) {
      case '\\':
        ++pi;
        if (pi >= p.size() || t[ti] != p[pi]) return Outcome::NoMatch;
        break;
      case '?':
        if (t[ti] == '/') return Outcome::NoMatch;
        break;
      case '[': {
        // Leaves `pi` on the closing "]", which the loop's own increment then steps over.
        Outcome bracket = match_bracket(p, pi, static_cast<unsigned char>(t[ti]));
        if (bracket != Outcome::Match) return bracket;
        break;
      }
      case '*': {
        bool match_slash = false;
        if (pi + 1 < p.size() && p[pi + 1] == '*') {
          const std::size_t first_star = pi;
          while (pi + 1 < p.size() && p[pi + 1] == '*') ++pi;
          const std::size_t next = pi + 1;
          const bool after_boundary = first_star == 0 || p[first_star - 1] == '/';
          const bool before_boundary = next >= p.size() || p[next] == '/' ||
                                       (p[next] == '\\' && next + 1 < p.size() && p[next + 1] == '/');
          if (after_boundary && before_boundary) {
            // "**/" may stand for no folder at all.
            if (next < p.size() && p[next] == '/' && match_from(p, next + 1, t, ti) == Outcome::Match)
              return Outcome::Match;
            match_slash = true;
          }
        }
        const std::size_t rest = pi + 1;
        if (rest >= p.size()) {
          if (!match_slash && t.find('/', ti) != std::string_view::npos) return Outcome::AbortToDoubleStar;
          return Outcome::Match;
        }
        if (!match_slash && p[rest] == '/') {
          const std::size_t slash = t.find('/', ti);
          if (slash == std::string_view::npos) return Outcome::AbortAll;
          ti = slash;
          pi = rest;
          break;
        }
        for (; ti < t.size(); ++ti) {
          if (!is_wildcard_char(p[rest])) {
            // Skip ahead to the next place the literal that follows could start.
            while (ti < t.size() && (match_slash || t[ti] != '/') && t[ti] != p[rest]) ++ti;
            if (ti >= t.size() || t[ti] != p[rest]) return Outcome::NoMatch;
          }
          // Tries the rest of the pattern at this star length. With "*.cc" on "a.b.cc", the first
          // "." fails at "b" and the second one matches.
          Outcome outcome = match_from(p, rest, t, ti);
          if (outcome != Outcome::NoMatch) {
            // A "**" can absorb the slash that stopped an inner single star, so it goes on; a
            // single star passes the outcome outward.
            if (!match_slash || outcome != Outcome::AbortToDoubleStar) return outcome;
          } else if (!match_slash && t[ti] == '/') {
            return Outcome::AbortToDoubleStar;
          }
        }
        return Outcome::AbortAll;
      }
      default:
        if (t[ti] != pc) return Outcome::NoMatch;
        break;
    }
  }
  // Text left over is a plain NoMatch, since an outer star may still take in more of it.
  return ti >= t.size() ? Outcome::Match : Outcome::NoMatch;
}

// Trailing spaces go unless quoted with a backslash.
std::string_view trim_trailing_spaces(std::string_view line) {
  std::size_t keep = line.size();
  std::optional<std::size_t> space_start;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ' ') {
      if (!space_start) space_start = i;
      continue;
    }
    space_start.reset();
    // Skips the quoted character, so a space after a backslash does not start a run: "foo\"
    // followed by two spaces loses just the last one.
    if (line[i] == '\\' && i + 1 < line.size()) ++i;
  }
  if (space_start) keep = *space_start;
  return line.substr(0, keep);
}

bool has_wildcard(std::string_view text) {
  for (char c : text)
    if (is_wildcard_char(c)) return true;
  return false;
}

}  // namespace

std::optional<GitignorePattern> parse_gitignore_line(std::string_view line, int line_number) {
  // The carriage return goes first; otherwise it would hide trailing spaces from the trim.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  line = trim_trailing_spaces(line);
  if (line.empty() || line.front() == '#') return std::nullopt;
  GitignorePattern pattern;
  pattern.line = line_number;
  if (line.front() == '!') {
    pattern.negated = true;
    line.remove_prefix(1);
  }
  // The order matters: the trailing slash goes before the anchor test, so "build/" stays
  // unanchored, and the leading slash goes after it. "!/out/" becomes negated, folder-only and
  // anchored, with the glob "out".
  if (!line.empty() && line.back() == '/') {
    pattern.folder_only = true;
    line.remove_suffix(1);
  }
  pattern.anchored = line.find('/') != std::string_view::npos;
  if (!line.empty() && line.front() == '/') line.remove_prefix(1);
  pattern.glob = std::string(line);
  if (!pattern.anchored && !has_wildcard(line)) {
    pattern.shape = GitignorePattern::Shape::Literal;
    pattern.literal = pattern.glob;
  } else if (!pattern.anchored && line.size() > 1 && line.front() == '*' && !has_wildcard(line.substr(1))) {
    pattern.shape = GitignorePattern::Shape::Suffix;
    pattern.literal = std::string(line.substr(1));
  }
  return pattern;
}

bool gitignore_pattern_matches(const GitignorePattern& pattern, std::string_view relative, std::string_view basename) {
  switch (pattern.shape) {
    case GitignorePattern::Shape::Literal:
      return basename == pattern.literal;
    case GitignorePattern::Shape::Suffix:
      // The length test keeps the subtraction from wrapping around. The star may be empty, so the
      // name ".log" matches "*.log".
      return basename.size() >= pattern.literal.size() &&
             basename.substr(basename.size() - pattern.literal.size()) == pattern.literal;
    case GitignorePattern::Shape::Wildcard:
      break;
  }
  return wildcard_match(pattern.glob, pattern.anchored ? relative : basename);
}

bool wildcard_match(std::string_view glob, std::string_view text) {
  return match_from(glob, 0, text, 0) == Outcome::Match;
}

}  // namespace korvane
