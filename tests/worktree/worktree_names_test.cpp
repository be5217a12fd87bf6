// How worktrees are named and how git's and the store's texts about them are read.
#include <gtest/gtest.h>

#include "support/git_repo.h"
#include "worktree/worktree_fate.h"
#include "worktree/worktree_paths.h"
#include "worktree/worktree_scan.h"

namespace korvane::testing {
namespace {

// Accents fold to their base letter, so "ÀÉÎÕÜ Ç ñ" gives "aeiou-c-n", while "日本" has no such
// letter and vanishes along with the hyphen it would leave in front. Text with nothing left to
// keep falls back to "run". The limit is 40 characters: 39 letters plus "-b" would be 41.
TEST(WorktreeNames, SlugsKeepLettersAndDigitsJoinedByOneHyphen) {
  const std::pair<std::string, std::string> cases[] = {
      {"Implementação Inicial!!", "implementacao-inicial"},
      {"!!!", "run"},
      {"", "run"},
      {"ÀÉÎÕÜ Ç ñ", "aeiou-c-n"},
      {"  Fix #42 -- já  ", "fix-42-ja"},
      {"日本 login", "login"},
      {std::string(39, 'a') + " b", std::string(39, 'a')},  // the cut leaves a final hyphen, dropped
      {std::string(50, 'x'), std::string(40, 'x')},
  };
  for (const auto& [text, slug] : cases) EXPECT_EQ(worktree_slug(text), slug) << text;
}

// It is the presence of the suffix that decides, not its value: 0 still prints as "-0000", and the
// hex is padded to four digits. 1709251199 is one second before 1 March 2024, so it checks the
// leap day.
TEST(WorktreeNames, StampsAreUtcMonthDayAndTimeWithAnOptionalSuffix) {
  const std::tuple<std::int64_t, std::optional<std::uint16_t>, std::string> cases[] = {
      {1709802902, std::nullopt, "0307-091502"},
      {1709802902, 0x0a3f, "0307-091502-0a3f"},
      {1709251199, 0, "0229-235959-0000"},
      {1767139200, 0xffff, "1231-000000-ffff"},
      {0, std::nullopt, "0101-000000"},
  };
  for (const auto& [secs, suffix, stamp] : cases) EXPECT_EQ(worktree_stamp(secs, suffix), stamp) << secs;
}

// The command wins over the kind when both are there. The execution id is trimmed first, so " s-9
// " is written as "s-9" and a blank id counts as none, leaving no trailing space in the message.
TEST(WorktreeNames, CommitMessagesNameTheExecution) {
  auto row = [](std::string kind, std::optional<std::string> command, std::optional<std::string> execution) {
    WorktreeRow r;
    r.kind = std::move(kind);
    r.command = std::move(command);
    r.execution_id = std::move(execution);
    return r;
  };
  const std::pair<WorktreeRow, std::string> cases[] = {
      {row("session", "planning", "abc"), "korvane: planning abc"},
      {row("session", "planning", std::nullopt), "korvane: planning"},
      {row("session", std::nullopt, " s-9 "), "korvane: session s-9"},
      {row("run", std::nullopt, std::nullopt), "korvane: run"},
      {row("run", std::nullopt, "  "), "korvane: run"},
      {row("run", std::nullopt, "r1"), "korvane: run r1"},
  };
  for (const auto& [r, message] : cases) EXPECT_EQ(worktree_commit_message(r), message);
}

TEST(WorktreeNames, GitWorktreeListsAreReadEntryByEntry) {
  // The last entry ends in a single newline, without the blank line that closes the others, and
  // must still be returned. "locked" and "prunable" come both with and without a reason after
  // them.
  const std::string output =
      "worktree /repo\nHEAD 1111\nbranch refs/heads/main\n\n"
      "worktree /data/wt/a\nHEAD 2222\nbranch refs/heads/korvane/x-0307-091502\nlocked em uso\n\n"
      "worktree /data/wt/b\nHEAD 3333\ndetached\nprunable gitdir file points to non-existent location\n\n"
      "worktree /data/wt/c\nHEAD 4444\nbranch refs/heads/korvane/y\nlocked\nprunable\n\n"
      "worktree /bare.git\nbare\n";
  const auto entries = parse_worktree_list(output);
  // Fatal on purpose: the loop below indexes the five expected rows by entry, and a sixth entry
  // would read past them.
  ASSERT_EQ(entries.size(), 5u);
  // Only "refs/heads/" is cut from a branch, so the slash in "korvane/y" stays. Detached and bare
  // entries have no branch.
  const std::tuple<std::string, std::optional<std::string>, bool, bool> expected[] = {
      {"/repo", "main", false, false},
      {"/data/wt/a", "korvane/x-0307-091502", true, false},
      {"/data/wt/b", std::nullopt, false, true},
      {"/data/wt/c", "korvane/y", true, true},
      {"/bare.git", std::nullopt, false, false},
  };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& [path, branch, locked, prunable] = expected[i];
    EXPECT_EQ(entries[i].path, path);
    EXPECT_EQ(entries[i].branch, branch) << path;
    EXPECT_EQ(entries[i].locked, locked) << path;
    EXPECT_EQ(entries[i].prunable, prunable) << path;
  }
  EXPECT_TRUE(parse_worktree_list("").empty());
}

// A plain string prefix would accept "/d/wtx/a" under "/d/wt", and matching leading components
// alone would accept "/d/wt/../x", which really is "/d/x". A root that itself holds ".." contains
// nothing, even where resolving it would give a parent of the path.
TEST(WorktreeNames, StrictlyInsideComparesComponents) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"/d/wt", "/d/wt/a", true},     {"/d/wt", "/d//wt/./a/b", true}, {"/d/wt", "/d/wt", false},
      {"/d/wt", "/d/wt/", false},     {"/d/wt", "/d/wtx/a", false},    {"/d/wt", "/d/wt/../x", false},
      {"/d/wt/..", "/d/x", false},    {"/d/wt", "/e/a", false},
  };
  for (const auto& [root, path, inside] : cases) EXPECT_EQ(is_strictly_inside(root, path), inside) << root << " " << path;
}

TEST(WorktreeNames, DirtyFilesCountModifiedUntrackedAndRenamesOnce) {
  GitSandbox sandbox;
  GitRepo repo = sandbox.empty();
  for (const char* name : {"a.txt", "b.txt", "c.txt", "old.txt"}) repo.write(name, std::string(name) + " com texto suficiente\n");
  // The commit makes the four files tracked; without it they would all count as untracked and
  // there would be no rename to see.
  repo.commit_all("início");
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) repo.write(name, "mudou\n");
  repo.write("novo.txt", "n\n");
  repo.git({"mv", "old.txt", "renomeado.txt"});
  // Three modified files, one untracked and one rename make 5; a rename taken as a deletion plus
  // an addition would make 6.
  EXPECT_EQ(dirty_file_count(repo.dir()), 5u);
  EXPECT_EQ(dirty_file_count(repo.dir() + "/nada"), 0u) << "a missing folder";
  auto broken = read_dirty_file_count(sandbox.not_git().string());
  EXPECT_FALSE(broken) << "git's failure is told to whoever must not take it for 0";
}

}  // namespace
}  // namespace korvane::testing
