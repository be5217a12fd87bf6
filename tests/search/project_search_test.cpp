/*
 * Builds small folder trees on disk, searches them and compares the answer with what is written
 * out by hand: which files are found, in which order, at which positions, and where the limit
 * cuts. Most tests call search_project directly and read its result; two go through the
 * project_search command to check the JSON. The window test builds LineWindows from a string
 * alone, with no tree. Positions count UTF-16 units from the start of the line, and each test
 * makes its own tree, so no test depends on another having run.
 */
#include <gtest/gtest.h>

#include "search/line_window.h"
#include "search/project_search.h"
#include "support/command_harness.h"
#include "support/file_tree.h"

namespace korvane {
namespace {

using nlohmann::json;
using testing::FileTree;

// Each found file with the lines of its matches, in the order of the answer.
std::vector<std::pair<std::string, std::vector<std::uint32_t>>> found(const FileTree& tree, const std::string& query,
                                                                      bool case_sensitive = true) {
  // A failed search is recorded here without ending the test, so the check below has to return
  // before the missing value is read; the caller then compares an empty list.
  auto result = search_project(tree.root(), query, case_sensitive);
  EXPECT_TRUE(result) << result.error();
  std::vector<std::pair<std::string, std::vector<std::uint32_t>>> out;
  if (!result) return out;
  for (const auto& file : result->files) {
    std::vector<std::uint32_t> lines;
    for (const auto& m : file.matches) lines.push_back(m.line);
    out.emplace_back(file.path, lines);
  }
  return out;
}

using Files = std::vector<std::pair<std::string, std::vector<std::uint32_t>>>;

// Names are compared folder by folder and by byte. The folder "a" comes before "a.txt", so
// "a/z.txt" precedes it, although sorting whole paths would put '.' (0x2E) before '/' (0x2F).
// "B.txt" comes before both because capitals have lower codes.
TEST(ProjectSearch, WalksInNameOrderAndFollowsEveryGitignore) {
  FileTree tree;
  tree.file("b.txt", "alvo\n");
  tree.file("a.txt", "x\nalvo\n");
  tree.file("a/z.txt", "alvo");
  tree.file("B.txt", "alvo");
  tree.file(".env", "alvo");
  tree.file(".gitignore", "*.log\nfora/\n");
  tree.file("debug.log", "alvo");
  tree.file("fora/dentro.txt", "alvo");
  // The folder is already excluded by the root's "fora/", so this rule inside it must not bring
  // dentro.txt back.
  tree.file("fora/.gitignore", "!*.txt\n");
  // A deeper file overrides the one above: keep.log returns despite the root's "*.log", while
  // local.txt is dropped in this folder.
  tree.file("sub/.gitignore", "!keep.log\nlocal.txt\n");
  tree.file("sub/keep.log", "alvo");
  tree.file("sub/local.txt", "alvo");
  // Expected in the answer: the rule in .git/info/exclude names this file but has no effect on the
  // search.
  tree.file("excluded.txt", "alvo");
  tree.file(".git/info/exclude", "excluded.txt\n");
  tree.file(".git/HEAD", "alvo");
  // No rule above names node_modules, yet neither the folder nor the plain file of that name below
  // is expected. Hidden names get no such treatment: .env and .hidden/file are found.
  tree.file("node_modules/pkg/index.js", "alvo");
  tree.file("lib/node_modules", "alvo");
  tree.file(".hidden/file", "alvo");
  EXPECT_EQ(found(tree, "alvo"), (Files{{".env", {1}},
                                        {".hidden/file", {1}},
                                        {"B.txt", {1}},
                                        {"a/z.txt", {1}},
                                        {"a.txt", {2}},
                                        {"b.txt", {1}},
                                        {"excluded.txt", {1}},
                                        {"sub/keep.log", {1}}}));
}

TEST(ProjectSearch, LeavesOutLargeBinaryAndInvalidFiles) {
  FileTree tree;
  // The size limit is inclusive: 1048576 bytes are still searched and one byte more is left out.
  // The word stands at the very start, so over.txt would match if it were read.
  std::string exact(1048576, 'x');
  exact.replace(0, 4, "alvo");
  tree.file("exact.txt", exact);
  tree.file("over.txt", exact + "x");
  // The length is given because a string built from the bare literal would end before the zero
  // byte, and the file would then be plain text.
  tree.file("zero.txt", std::string("alvo\0", 5));
  tree.file("invalid.txt", "alvo \xFF");
  // The literal is split because a hex escape takes every hex digit that follows, and the 'a' of
  // "alvo" is one.
  tree.file("bom.txt", "\xEF\xBB\xBF" "alvo");
  EXPECT_EQ(found(tree, "alvo"), (Files{{"bom.txt", {1}}, {"exact.txt", {1}}}));
  auto result = search_project(tree.root(), "alvo", true);
  EXPECT_EQ(result->files[0].matches[0].start, 0u) << "the byte-order mark is not counted";
  EXPECT_EQ(result->files[0].matches[0].text, "alvo");
}

TEST(ProjectSearch, LinksAreSearchedOnlyWhenTheyLeadToAFileInside) {
  FileTree outside;
  outside.file("secret.txt", "alvo");
  FileTree tree;
  tree.file("real/file.txt", "alvo");
  // A link to a file in the tree is listed under its own name, so the same content appears twice,
  // once by the link and once by its real path.
  tree.link("inside", tree.path("real/file.txt"));
  tree.link("outside", outside.path("secret.txt"));
  // If links to folders were followed, "folder/file.txt" would show up as a third result.
  tree.link("folder", tree.path("real"));
  // A link with no target is passed over and does not turn the search into an error.
  tree.link("broken", tree.path("nada"));
  EXPECT_EQ(found(tree, "alvo"), (Files{{"inside", {1}}, {"real/file.txt", {1}}}));
}

// The total stays at 2000, and truncated tells whether a further match exists. Exactly 2000
// matches are therefore a complete answer, while one more in a later file, in the same file or on
// the same line marks it as cut.
TEST(ProjectSearch, StopsAfterTwoThousandMatches) {
  const auto lines = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "alvo\n";
    return text;
  };
  struct Case {
    const char* title;
    int first, second, third;
    std::uint32_t total;
    bool truncated;
    std::vector<std::size_t> per_file;
  } cases[] = {
      {"exactly 2000", 1000, 1000, 0, 2000, false, {1000, 1000}},
      {"2000 then one more in the next file", 1000, 1000, 1, 2000, true, {1000, 1000}},
      {"the 2001st inside a file", 1000, 1500, 0, 2000, true, {1000, 1000}},
      {"more on the line of the 2000th", 1999, 0, 0, 2000, true, {2000}},
  };
  for (const auto& c : cases) {
    FileTree tree;
    // Only the last case has no second file. Its 1999 lines are followed by a line with three
    // matches: the first is number 2000 and the other two are cut, so the file ends with 2000
    // matches.
    tree.file("1.txt", c.second == 0 ? lines(c.first) + "alvo alvo alvo\n" : lines(c.first));
    // A count of zero creates no file at all.
    if (c.second) tree.file("2.txt", lines(c.second));
    if (c.third) tree.file("3.txt", lines(c.third));
    auto result = search_project(tree.root(), "alvo", true);
    ASSERT_TRUE(result) << c.title;
    EXPECT_EQ(result->total, c.total) << c.title;
    EXPECT_EQ(result->truncated, c.truncated) << c.title;
    std::vector<std::size_t> per_file;
    for (const auto& f : result->files) per_file.push_back(f.matches.size());
    EXPECT_EQ(per_file, c.per_file) << c.title;
  }
}

TEST(ProjectSearch, MatchesOfALongLineCarryAWindowOfItAndWhereItStarts) {
  // A minified file: 1 MiB on one line, with 2000 matches spread over it.
  std::string minified;
  while (minified.size() < 1048576 - 600) minified += "var a=\"alvo\";function f(){return a}" + std::string(480, ';');
  // Each piece is 35 + 480 = 515 bytes, so the loop stops at 2035 pieces, 1048025 bytes. The
  // margin of 600 is wider than a piece, which keeps the file under the size limit. With the one
  // match of a.txt, which is walked first, there are more than 2000, so min.js supplies 1999 of
  // the total.
  FileTree tree;
  tree.file("min.js", minified);
  tree.file("a.txt", "um alvo\n");
  testing::CommandHarness harness;
  const std::string answer =
      harness.call("project_search", {{"root", tree.root()}, {"query", "alvo"}, {"caseSensitive", true}}).data;
  // Carrying the whole line with each match would take about 2 GB.
  EXPECT_LT(answer.size(), 4u * 1024 * 1024) << "the long line is not repeated for each match";
  const json parsed = json::parse(answer);
  ASSERT_EQ(parsed["total"], 2000);
  const json& matches = parsed["files"][1]["matches"];
  for (const auto& m : matches) {
    // Both numbers count from the start of the line, so their difference is the place inside the
    // window. The second match starts at 515 + 7 = 522; with 200 units of context its window
    // starts at 322 and the match is at 200. Units equal bytes here because the file is ASCII.
    const auto at = m["start"].get<std::size_t>() - m["textStart"].get<std::size_t>();
    ASSERT_EQ(m["text"].get<std::string>().substr(at, 4), "alvo") << m.dump();
    ASSERT_LE(m["text"].get<std::string>().size(), 2 * kWindowContextUnits + 4);
  }
  // The first match starts at unit 7, closer to the line's start than the context reaches, so the
  // window begins at 0. The field is present even then, because the text is only a part of the
  // line.
  EXPECT_EQ(matches[0]["textStart"], 0);
  EXPECT_EQ(parsed["files"][0], json::parse(R"({"path":"a.txt","matches":[{"line":1,"start":3,"end":7,"text":"um alvo"}]})"))
      << "a short line comes whole, without textStart";
}

TEST(ProjectSearch, AWindowNeverCutsACharacterApart) {
  // "😀" is two UTF-16 units and four bytes, "é" one unit and two bytes.
  const std::string filler(kWindowContextUnits - 1, 'x');
  // The filler is one unit shorter than the context, so the window's edge falls one unit beyond
  // it. With "😀" in front, Q is at 201 and the context would start at 1, between the two halves of
  // the pair; the window starts at 0 instead. On the right the edge moves outwards in the same
  // way.
  const struct {
    const char* title;
    std::string line;
    std::uint32_t start, end;
    std::string text;
    std::uint32_t text_start;
  } cases[] = {
      {"ASCII context on both sides", "ab" + filler + "Q" + filler + "cd", 201, 202, "b" + filler + "Q" + filler + "c", 1},
      {"a surrogate pair across the left edge is kept whole", "😀" + filler + "Q", 201, 202, "😀" + filler + "Q", 0},
      {"a surrogate pair across the right edge is kept whole", "Q" + filler + "😀z", 0, 1, "Q" + filler + "😀", 0},
      {"two-byte characters count one unit", "éé" + filler + "Q", 201, 202, "é" + filler + "Q", 1},
      {"the window stops at the line's ends", "Q", 0, 1, "Q", 0},
  };
  for (const auto& c : cases) {
    LineWindows windows(c.line);
    const auto window = windows.around(c.start, c.end);
    EXPECT_EQ(window.text, c.text) << c.title;
    EXPECT_EQ(window.start, c.text_start) << c.title;
  }
}

TEST(ProjectSearch, AnswersThroughTheCommand) {
  FileTree tree;
  // In the second line É takes one unit, the emoji two and the spaces one each, so "Alvo" starts
  // at 1 + 1 + 2 + 1 = 5. The carriage return must not appear in the text.
  tree.file("dir/crlf.txt", "um\r\nÉ 😀 Alvo\r\n");
  testing::CommandHarness harness;
  const json answer =
      harness.call("project_search", {{"root", tree.root()}, {"query", "alvo"}, {"caseSensitive", false}}).json();
  EXPECT_EQ(answer, json::parse(R"({"files":[{"path":"dir/crlf.txt","matches":[
      {"line":2,"start":5,"end":9,"text":"É 😀 Alvo"}]}],"total":1,"truncated":false})"));
  EXPECT_EQ(answer.dump().find("\"files\""), 1u) << "keys in order";
  // An empty query is answered with no matches, not with an error.
  EXPECT_EQ(harness.call("project_search", {{"root", tree.root()}, {"query", ""}, {"caseSensitive", true}}).json(),
            json::parse(R"({"files":[],"total":0,"truncated":false})"));
  // A query of one space is not trimmed: it finds the two spaces of the second line.
  EXPECT_EQ(harness.call("project_search", {{"root", tree.root()}, {"query", " "}, {"caseSensitive", true}}).json()["total"], 2);
  EXPECT_EQ(harness.call("project_search", {{"root", tree.path("nada")}, {"query", "x"}, {"caseSensitive", true}}).error(),
            "não foi possível ler " + tree.path("nada") + ": No such file or directory");
  // A relative root is refused for being outside the project, before any question of whether it
  // exists shows in the message.
  EXPECT_EQ(harness.call("project_search", {{"root", "relativa"}, {"query", "x"}, {"caseSensitive", true}}).error(),
            "não foi possível ler relativa: caminho `relativa` fora do projeto");
}

}  // namespace
}  // namespace korvane
