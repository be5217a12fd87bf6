/*
 * Tests ignore patterns in two ways: against fixed tables, and against what the installed git
 * reports for the same files. For the second way, a pattern text is written as the root
 * ".gitignore" of a real work tree, git names the deciding line for each path, and the parsed
 * rules must name the same line. Hand-picked and seeded random patterns both take that route. The
 * last test compares the full matcher with git over nested rule files, by verdict alone.
 */
#include <random>

#include <gtest/gtest.h>

#include "files/ignore_matcher.h"
#include "files/ignore_rules.h"
#include "support/file_tree.h"

namespace korvane {
namespace {

using testing::FileTree;
using testing::run_shell;

struct WildcardCase {
  const char* glob;
  const char* text;
  bool matches;
};

TEST(GitignorePattern, WildcardsFollowGitsPathnameRules) {
  const WildcardCase cases[] = {
      {"foo", "foo", true},          {"foo", "fo", false},           {"f*", "foo", true},
      {"*f", "foo", false},          {"*ob*a*r*", "foobar", true},   {"*ab", "aaaaaaabababab", true},
      {"foo*", "foo/bar", false},    {"foo/*", "foo/bar", true},     {"foo/*", "foo/bar/baz", false},
      {"foo/**", "foo/bar/baz", true}, {"foo/**", "foo", false},     {"**/foo", "foo", true},
      {"**/foo", "a/b/foo", true},   {"a/**/b", "a/b", true},        {"a/**/b", "a/x/y/b", true},
      {"a**b", "a/b", false},        {"a**b", "axxb", true},         {"?", "/", false},
      {"??", "é", true},             {"[a-c]", "b", true},           {"[!a-c]", "b", false},
      {"[^a]", "b", true},           {"[]]", "]", true},             {"[]-a]", "_", true},
      {"[[:digit:]]", "5", true},    {"[[:digit:]x]", "x", true},    {"[[:nope:]]", "n", false},
      {"[ab", "a", false},           {"\\*", "*", true},             {"\\*", "x", false},
      {"a\\", "a", false},           {"a/*/c", "a/b/c", true},       {"*/c", "a/b/c", false},
      {"[a/]", "/", false},          {"*.[ch]", "x.h", true},        {"**", "a/b", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(wildcard_match(c.glob, c.text), c.matches) << "glob " << c.glob << " against " << c.text;
}

// The last matching line wins, so "keep.log" is ignored: "*.log" comes after "!keep.log". Trailing
// spaces are dropped unless escaped, and a carriage return before the newline is dropped too. A
// slash at the start or in the middle ties a pattern to the root, which is why "x/top" and
// "x/doc/a.txt" do not match.
TEST(IgnoreRules, LinesAreParsedAsGitReadsThem) {
  // The byte order mark is a literal of its own because a hex escape takes in as many hex digits
  // as follow: joined to "first", `\xBF` would swallow the "f".
  auto rules = IgnoreRules::parse(
      "\xEF\xBB\xBF"
      "first\n# comment\n\n\\#hash\n!keep.log\n*.log\nbuild/\ntrail   \nspace\\ \nwin\r\n/top\ndoc/*.txt\n");
  struct Row {
    const char* path;
    bool folder;
    IgnoreVerdict verdict;
  } rows[] = {
      {"first", false, IgnoreVerdict::Ignore},        {"#hash", false, IgnoreVerdict::Ignore},
      {"# comment", false, IgnoreVerdict::NoMatch},   {"keep.log", false, IgnoreVerdict::Ignore},
      {"a.log", false, IgnoreVerdict::Ignore},        {"build", true, IgnoreVerdict::Ignore},
      {"build", false, IgnoreVerdict::NoMatch},       {"x/build", true, IgnoreVerdict::Ignore},
      {"trail", false, IgnoreVerdict::Ignore},        {"space ", false, IgnoreVerdict::Ignore},
      {"win", false, IgnoreVerdict::Ignore},          {"top", false, IgnoreVerdict::Ignore},
      {"x/top", false, IgnoreVerdict::NoMatch},       {"doc/a.txt", false, IgnoreVerdict::Ignore},
      {"x/doc/a.txt", false, IgnoreVerdict::NoMatch}, {"FIRST", false, IgnoreVerdict::NoMatch},
  };
  for (const auto& row : rows) EXPECT_EQ(rules.match(row.path, row.folder), row.verdict) << row.path;
  // A path that a "!" line decides gives Whitelist, not NoMatch, so a caller can tell a deliberate
  // exception from silence.
  EXPECT_EQ(IgnoreRules::parse("!keep\nkeep\n!keep\n").match("keep", false), IgnoreVerdict::Whitelist);
}

TEST(IgnoreRules, AnInvalidUtf8LineEndsTheFileThere) {
  auto rules = IgnoreRules::parse("before\nbad\xFF\nafter\n");
  EXPECT_EQ(rules.match("before", false), IgnoreVerdict::Ignore);
  EXPECT_EQ(rules.match("after", false), IgnoreVerdict::NoMatch);
}

// What git reports for one path: the deciding line (0 for none) and its pattern text.
struct GitVerdict {
  int line = 0;
  std::string pattern;
  // The line is tested first because the pattern is empty when it is 0, and `front()` needs a
  // character.
  bool ignores() const { return line != 0 && pattern.front() != '!'; }
};

// Asks git which pattern decides each path of the work tree at `root`.
std::map<std::string, GitVerdict> git_verdicts(const std::string& root, const std::vector<std::string>& paths) {
  // `printf` repeats its format for each argument, so the paths reach git separated by NUL bytes
  // and names with spaces stay whole. The single quotes mean that neither the root nor a path may
  // contain one.
  std::string command = "cd '" + root + "' && printf '%s\\0'";
  for (const auto& p : paths) command += " '" + p + "'";
  // The variables keep the user's and the machine's git settings out of the verdict. `-n` also
  // reports paths that match nothing, so each path gets a record, and `--no-index` leaves the
  // index out of the decision.
  command += " | HOME=/nonexistent XDG_CONFIG_HOME=/nonexistent GIT_CONFIG_NOSYSTEM=1 "
             "git check-ignore --no-index -v -n -z --stdin";
  // `git check-ignore` exits with 1 when none of the paths is ignored, which is an ordinary
  // outcome here.
  const std::string out = run_shell(command, 1);
  std::vector<std::string> fields;
  // With `-z` each field ends in a NUL, so the text after the last NUL is not a field and is
  // dropped.
  for (std::size_t start = 0, end; (end = out.find('\0', start)) != std::string::npos; start = end + 1)
    fields.push_back(out.substr(start, end - start));
  std::map<std::string, GitVerdict> verdicts;
  // A record has four fields: source, line, pattern and path, such as ".gitignore", "1", "a/",
  // "a/b". A path without a match has an empty line field, which becomes 0 because `std::stoi`
  // would throw on it.
  for (std::size_t i = 0; i + 3 < fields.size(); i += 4)
    verdicts[fields[i + 3]] = {fields[i + 1].empty() ? 0 : std::stoi(fields[i + 1]), fields[i + 2]};
  return verdicts;
}

// The line that decides `path` for one root ".gitignore", as git reports it: an ignored
// parent folder's pattern wins over the path's own.
int expected_line(const IgnoreRules& rules, const std::string& path, bool folder) {
  // Tries the parents from the top down: for "a/b/c.txt" first "a", then "a/b", both as folders. A
  // negated match on a parent settles nothing for the paths below it, so the search goes on.
  for (auto slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const auto* parent = rules.deciding_pattern(path.substr(0, slash), true);
    if (parent && !parent->negated) return parent->line;
  }
  const auto* own = rules.deciding_pattern(path, folder);
  return own ? own->line : 0;
}

// The folder flag matters because a pattern such as "b/" matches folders only.
struct DiskPath {
  std::string path;
  bool folder;
};

// Names such as "[x]", "*star" and "!bang" give the escaped patterns below something to match.
const std::vector<DiskPath> kDiskPaths = {
    {"a", true},         {"a/b", true},       {"a/b/c.txt", false}, {"a/x.log", false}, {"ab", false},
    {"b", true},         {"b/a", false},      {"b/ab", true},       {"b/ab/a", false},  {"ba.txt", false},
    {"c.log", false},    {"x", true},         {"x/a", true},        {"x/a/b", false},   {"[x]", false},
    {"*star", false},    {"a b", false},      {"!bang", false},     {"#hash", false},   {"x/y", true},
    {"x/y/z", true},     {"x/y/z/a.txt", false},
};

// Built on the first call and shared afterwards, so the files are written and `git init` is run
// once. Later rounds replace only the ".gitignore".
FileTree& disk_tree() {
  static FileTree* tree = [] {
    auto* t = new FileTree();
    // The casts give both arms of the conditional the type void.
    for (const auto& p : kDiskPaths) p.folder ? (void)t->folder(p.path) : (void)t->file(p.path, "x");
    run_shell("cd '" + t->root() + "' && git init -q .");
    return t;
  }();
  return *tree;
}

// Comparing line numbers is stricter than comparing verdicts: a path ignored for the wrong reason
// fails too. The file has to be written before git is asked, and `git.at` throws if git gave no
// record for a path.
void expect_same_lines_as_git(const std::string& gitignore) {
  FileTree& tree = disk_tree();
  tree.file(".gitignore", gitignore);
  std::vector<std::string> paths;
  for (const auto& p : kDiskPaths) paths.push_back(p.path);
  const auto git = git_verdicts(tree.root(), paths);
  const auto rules = IgnoreRules::parse(gitignore);
  for (const auto& p : kDiskPaths)
    EXPECT_EQ(expected_line(rules, p.path, p.folder), git.at(p.path).line) << "path " << p.path << " with patterns:\n" << gitignore;
}

TEST(IgnoreRules, DecideLikeGitCheckIgnore) {
  const char* files[] = {
      "a\n", "a/\n", "/a\n", "b/\n!b/ab\n", "*.log\n!a/*.log\n", "**/a\n", "a/**\n", "x/**/a.txt\n",
      "*\n!*/\n!*.txt\n", "[ab]\n", "\\[x]\n", "\\*star\n", "a\\ b\n", "\\!bang\n", "\\#hash\n",
      "x/*\n!x/y\n", "*/a\n", "b/a\n", "?b\n", "a*\n!ab\n", "**\n", "x/**/\n", "/x/y/\n", "y\n!x/y/z\n",
      "[[:alpha:]].txt\n", "[!a]*\n", "a/b/\n!a/b/c.txt\n", "ab/\n", "**/ab/a\n",
  };
  for (const char* gitignore : files) expect_same_lines_as_git(gitignore);
}

TEST(IgnoreRules, RandomPatternsDecideLikeGit) {
  const char* pieces[] = {"a", "b", "x", "y", "*", "**", "?", "/", "[ab]", "[!a]", ".txt", ".log", "z", "\\"};
  // The seed is fixed and the standard defines this generator's output, so each run tests the same
  // patterns. Taking remainders avoids the standard distributions, whose results differ between
  // libraries.
  std::mt19937 random(20261213);
  for (int round = 0; round < 60; ++round) {
    std::string gitignore;
    const int lines = 1 + static_cast<int>(random() % 5);
    for (int l = 0; l < lines; ++l) {
      if (random() % 4 == 0) gitignore += "!";
      const int parts = 1 + static_cast<int>(random() % 4);
      // Pieces join freely, so odd forms turn up as well: "*" next to "*", a leading slash that
      // anchors the line, or a backslash at its end.
      for (int k = 0; k < parts; ++k) gitignore += pieces[random() % std::size(pieces)];
      gitignore += "\n";
    }
    expect_same_lines_as_git(gitignore);
  }
}

// Nested ".gitignore" files, the exclude file and ignored folders: the matcher's ignored
// class against git's verdict for the whole work tree.
TEST(IgnoreMatcher, ClassifiesLikeGitAcrossNestedFiles) {
  // "src/gen/important.log" stays ignored although "!important.log" matches it, since its folder
  // falls under "gen*". "src/sub/b.log" comes back, because the nearer "!*.log" overrides the
  // root's "*.log".
  FileTree tree;
  run_shell("cd '" + tree.root() + "' && git init -q .");
  tree.file(".gitignore", "*.log\nout/\n!keep/\n");
  tree.file("src/.gitignore", "!important.log\ngen*\n");
  tree.file("src/sub/.gitignore", "*.txt\n!*.log\n");
  tree.file(".git/info/exclude", "secret\n");
  const std::vector<DiskPath> paths = {
      {"a.log", false},          {"src/important.log", false}, {"src/other.log", false}, {"src/gen", true},
      {"src/gen/x.c", false},    {"src/sub/a.txt", false},     {"src/sub/b.log", false}, {"out", true},
      {"out/important.log", false}, {"keep", true},            {"secret", false},        {"src/secret", false},
      {"src/sub/generated", false}, {"docs/readme", false},    {"src/gen/important.log", false},
  };
  for (const auto& p : paths) p.folder ? (void)tree.folder(p.path) : (void)tree.file(p.path, "x");
  std::vector<std::string> names;
  for (const auto& p : paths) names.push_back(p.path);
  const auto git = git_verdicts(tree.root(), names);
  // No global excludes file is passed, which matches the empty git settings used in
  // `git_verdicts`.
  const auto matcher = build_ignore_matcher(tree.root(), std::nullopt);
  // Git knows only ignored or not, so Visible and Hidden both count as not ignored here.
  for (const auto& p : paths)
    EXPECT_EQ(matcher.classify(p.path, p.folder) == TreeClass::Ignored, git.at(p.path).ignores()) << p.path;
}

}  // namespace
}  // namespace korvane
