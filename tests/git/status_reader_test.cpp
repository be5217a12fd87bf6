#include "git/status_reader.h"

#include <gtest/gtest.h>

#include "support/command_harness.h"
#include "support/git_repo.h"

namespace korvane {
namespace {

using testing::CommandHarness;
using testing::GitSandbox;
using nlohmann::json;

// Each entry as "path:kind".
json entries_json(const std::vector<StatusEntry>& list) {
  json out = json::array();
  for (const auto& e : list) out.push_back(e.path + ":" + change_kind_slug(e.kind));
  return out;
}

TEST(StatusReader, ParsesEachRecordKind) {
  struct Case {
    const char* name;
    std::string porcelain;
    json staged, unstaged, untracked, conflicts;
  };
  const std::string hashes = "100644 100644 100644 aaaa bbbb ";
  const std::vector<Case> cases = {
      {"worktree only", "1 .M N... " + hashes + "a.txt", json::array(), {"a.txt:modificado"}, json::array(), json::array()},
      {"both sides", "1 MM N... " + hashes + "a.txt", {"a.txt:modificado"}, {"a.txt:modificado"}, json::array(), json::array()},
      {"added", "1 A. N... " + hashes + "n.txt", {"n.txt:novo"}, json::array(), json::array(), json::array()},
      {"deleted in tree", "1 .D N... " + hashes + "d.txt", json::array(), {"d.txt:removido"}, json::array(), json::array()},
      {"rename consumes its source", "2 R. N... " + hashes + "R100 novo nome.txt" + std::string("\0", 1) + "1 .M N... x",
       {"novo nome.txt:renomeado"}, json::array(), json::array(), json::array()},
      {"unmerged", "u UU N... 100644 100644 100644 100644 a b c conflito.txt", json::array(),
       {"conflito.txt:modificado"}, json::array(), {"conflito.txt"}},
      {"untracked keeps blanks", "? dir com espaço/x y.txt", json::array(), json::array(), {"dir com espaço/x y.txt"}, json::array()},
      {"headers, ignored and short records skipped", "# branch.oid abc" + std::string("\0", 1) + "! ignorado" +
           std::string("\0", 1) + "1 .M N..." + std::string("\0", 1) + "xy 1 2" + std::string("\0\0", 2) + "?",
       json::array(), json::array(), json::array(), json::array()},
      {"one-letter code", "1 M N... " + hashes + "a.txt", {"a.txt:modificado"}, json::array(), json::array(), json::array()},
      {"not UTF-8", "? caf\xE9.txt", json::array(), json::array(), {"caf\xEF\xBF\xBD.txt"}, json::array()},
  };
  for (const auto& c : cases) {
    const GitStatus status = parse_status(c.porcelain);
    EXPECT_EQ(entries_json(status.staged), c.staged) << c.name;
    EXPECT_EQ(entries_json(status.unstaged), c.unstaged) << c.name;
    EXPECT_EQ(json(status.untracked), c.untracked) << c.name;
    EXPECT_EQ(json(status.conflicts), c.conflicts) << c.name;
  }
}

TEST(StatusReader, GitStatusCommandReadsEveryCodeOfTheDirtyRepository) {
  GitSandbox sandbox;
  auto repo = sandbox.dirty();
  CommandHarness harness;
  const auto answer = harness.call("git_status", {{"root", "  " + repo.dir() + "\n"}});
  ASSERT_TRUE(answer.ok()) << answer.data;
  const json expected = {
      {"staged",
       {{{"path", "added.txt"}, {"kind", "novo"}},
        {{"path", "both.txt"}, {"kind", "modificado"}},
        {{"path", "removed.txt"}, {"kind", "removido"}},
        {{"path", "renamed.txt"}, {"kind", "renomeado"}},
        {{"path", "staged.txt"}, {"kind", "modificado"}}}},
      {"unstaged",
       {{{"path", "bin.dat"}, {"kind", "modificado"}},
        {{"path", "both.txt"}, {"kind", "modificado"}},
        {{"path", "com espaço.txt"}, {"kind", "modificado"}},
        {{"path", "crlf.txt"}, {"kind", "modificado"}},
        {{"path", "deleted.txt"}, {"kind", "removido"}},
        {{"path", "k1.txt"}, {"kind", "modificado"}},
        {{"path", "k[1].txt"}, {"kind", "modificado"}},
        {{"path", "nonl.txt"}, {"kind", "modificado"}},
        {{"path", "unstaged.txt"}, {"kind", "modificado"}}}},
      {"untracked", {"caf\xEF\xBF\xBD.txt", "link-in", "link-out", "novo dir/um arquivo.txt"}},
      {"conflicts", json::array()}};
  EXPECT_EQ(answer.json(), expected);
  EXPECT_EQ(answer.data.find("{\"staged\":"), 0u) << "keys out of order: " << answer.data;
}

TEST(StatusReader, ConflictsAppearAsUnstagedAndConflicts) {
  GitSandbox sandbox;
  auto repo = sandbox.merge_conflict();
  repo.try_git({"merge", "other"});
  const GitStatus status = read_status(repo.dir());
  EXPECT_EQ(json(status.conflicts), json({"conflict.txt"}));
  EXPECT_EQ(entries_json(status.unstaged), json({"conflict.txt:modificado"}));
  EXPECT_TRUE(status.staged.empty());
}

TEST(StatusReader, GuardTextsComeBackAsErrors) {
  GitSandbox sandbox;
  CommandHarness harness;
  EXPECT_EQ(harness.call("git_status", {{"root", sandbox.not_git().string()}}).error(), "sem-git");
  const std::string missing = (sandbox.root() / "x").string();
  EXPECT_EQ(harness.call("git_status", {{"root", missing}}).error(), "pasta `" + missing + "` não existe");
}

}  // namespace
}  // namespace korvane
