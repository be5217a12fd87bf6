/*
 * Checks staging, unstaging, restoring, removing untracked files, committing and amending. The
 * central rule is that a path is a literal name after trimming, not a pattern, even when it
 * contains brackets or is a lone asterisk. Results are confirmed through the repository's status,
 * files and log, not just through the reply. The removal and amend tests also check that a refused
 * request changes nothing.
 */
#include "git/staging.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "git/git_runner.h"
#include "git/status_reader.h"
#include "support/command_harness.h"
#include "support/git_repo.h"

namespace korvane {
namespace {

using nlohmann::json;
using testing::GitSandbox;
namespace fs = std::filesystem;

// Reads the status again on each call, so a list taken before an operation does not follow later
// changes to the index.
std::vector<std::string> staged_paths(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : read_status(dir).staged) out.push_back(e.path);
  return out;
}

TEST(Staging, CollectPathspecs) {
  // Outer blanks are trimmed and blank entries dropped, but inner spaces, order and duplicates
  // stay: four entries in, three out. If nothing is left, the call fails.
  EXPECT_EQ(collect_pathspecs({"  a b.txt ", "", "x", "x"}), (std::vector<std::string>{"a b.txt", "x", "x"}));
  EXPECT_EQ(testing::git_error_of([] { collect_pathspecs({" ", "\t"}); }), "nenhum arquivo informado");
}

TEST(Staging, PathsAreLiteral) {
  GitSandbox sandbox;
  auto repo = sandbox.dirty();
  testing::CommandHarness harness;
  // Read as a pattern, `k[1].txt` would match k1.txt, which also has local changes. Those changes
  // would then be lost, so the second file is checked too.
  ASSERT_TRUE(harness.call("git_restore_worktree", {{"root", repo.dir()}, {"paths", {"k[1].txt"}}}).ok());
  EXPECT_EQ(repo.read("k[1].txt"), "k[1].txt\nlinha 2\nlinha 3\n");
  EXPECT_EQ(repo.read("k1.txt"), "k1 mudado\n") << "a bracket must not match k1.txt";

  repo.write("*", "estrela\n");
  // The padded " * " is trimmed to the name of the file just written. unstaged.txt must stay out
  // of the index, which a wildcard would not allow.
  ASSERT_TRUE(harness.call("git_add", {{"root", repo.dir()}, {"paths", {" * "}}}).ok());
  const auto staged = staged_paths(repo.dir());
  EXPECT_NE(std::find(staged.begin(), staged.end(), "*"), staged.end());
  EXPECT_EQ(std::find(staged.begin(), staged.end(), "unstaged.txt"), staged.end()) << "`*` staged every file";

  ASSERT_TRUE(harness.call("git_unstage", {{"root", repo.dir()}, {"paths", {"*", "staged.txt"}}}).ok());
  const auto after = staged_paths(repo.dir());
  EXPECT_EQ(std::find(after.begin(), after.end(), "*"), after.end());
  EXPECT_EQ(std::find(after.begin(), after.end(), "staged.txt"), after.end());
  // added.txt was staged and not named in the request, so it must survive an unstage that includes
  // `*`.
  EXPECT_NE(std::find(after.begin(), after.end(), "added.txt"), after.end());

  EXPECT_EQ(harness.call("git_add", {{"root", repo.dir()}, {"paths", json::array()}}).error(), "nenhum arquivo informado");
  EXPECT_EQ(harness.call("git_add", {{"root", repo.dir()}, {"paths", {"nada.txt"}}}).error().rfind("`git add -- nada.txt` falhou (exit code: 128): ", 0), 0u);
}

TEST(Staging, AddsAPathListLongerThanOneCommandLine) {
  GitSandbox sandbox;
  auto repo = sandbox.empty();
  std::vector<std::string> paths;
  // Each path has 183 to 186 characters: "d/", 180 times x and one to four digits. The 4000 paths
  // come to 742,890 characters, while each file name stays below the usual limit of 255 bytes.
  const std::string long_name(180, 'x');
  for (int i = 0; i < 4000; ++i) {
    paths.push_back("d/" + long_name + std::to_string(i));
    repo.write(paths.back(), "");
  }
  git_add_paths(repo.dir(), paths);
  // An exact count, so a dropped batch or a lost path at a batch boundary would show.
  EXPECT_EQ(read_status(repo.dir()).staged.size(), 4000u);
}

TEST(Staging, RemoveUntrackedChecksEveryPathFirst) {
  GitSandbox sandbox;
  auto repo = sandbox.dirty();
  repo.write(".gitignore", "*.log\n");
  repo.write("x.log", "ignorado\n");
  repo.write("sub/a.txt", "a\n");
  const std::string dir = repo.dir();
  struct Case {
    std::vector<std::string> paths;
    std::string expected;
  };
  // The first case puts a removable file before a tracked one, so deleting while checking would
  // lose it. A directory is refused even though it holds an untracked file, and a backslash is
  // part of the name, not a separator.
  const std::vector<Case> cases = {
      {{"novo dir/um arquivo.txt", "unstaged.txt"},
       "`unstaged.txt` não é um arquivo não rastreado (tracked, ignorado ou inexistente)"},
      {{"x.log"}, "`x.log` não é um arquivo não rastreado (tracked, ignorado ou inexistente)"},
      {{"sub"}, "`sub` não é um arquivo não rastreado (tracked, ignorado ou inexistente)"},
      {{"novo dir\\um arquivo.txt"}, "arquivo `novo dir\\um arquivo.txt` inacessível: No such file or directory"},
      {{"link-in"}, "`link-in` não é um arquivo regular"},
      {{"link-out"}, "caminho `link-out` fora do projeto"},
      {{"../dirty-outside.txt"}, "caminho `../dirty-outside.txt` fora do projeto"},
      {{sandbox.root().string() + "/dirty-outside.txt"}, "caminho `" + sandbox.root().string() + "/dirty-outside.txt` fora do projeto"},
      {{" "}, "nenhum arquivo informado"},
  };
  for (const auto& c : cases) EXPECT_EQ(testing::git_error_of([&] { git_remove_untracked_paths(dir, c.paths); }), c.expected) << c.paths[0];
  // Must come after all the refusals: the valid path of the first case, the link and the file
  // outside the project are still there.
  EXPECT_TRUE(repo.exists("novo dir/um arquivo.txt"));
  EXPECT_TRUE(repo.exists("link-in"));
  EXPECT_TRUE(fs::exists(sandbox.root() / "dirty-outside.txt"));

  testing::CommandHarness harness;
  ASSERT_TRUE(harness.call("git_remove_untracked", {{"root", dir}, {"paths", {"novo dir/um arquivo.txt", "sub/a.txt"}}}).ok());
  EXPECT_FALSE(repo.exists("novo dir/um arquivo.txt"));
  EXPECT_FALSE(repo.exists("sub/a.txt"));
  EXPECT_TRUE(repo.exists("k1.txt"));
}

TEST(Staging, CommitWhatIsStaged) {
  GitSandbox sandbox;
  auto repo = sandbox.empty();
  testing::CommandHarness harness;
  const std::string dir = repo.dir();
  repo.write("a.txt", "a\n");
  // The file exists but is untracked, so it does not count as something to commit.
  EXPECT_EQ(harness.call("git_commit", {{"root", dir}, {"message", "feat: a"}}).error(), "nenhum arquivo staged para commitar");
  ASSERT_TRUE(harness.call("git_add", {{"root", dir}, {"paths", {"a.txt"}}}).ok());
  EXPECT_EQ(harness.call("git_commit", {{"root", dir}, {"message", "  "}}).error(), "mensagem de commit vazia");
  const auto first = harness.call("git_commit", {{"root", dir}, {"message", "  feat: primeiro \n"}});
  ASSERT_TRUE(first.ok()) << first.data;
  // The reply is a bare JSON string with the short hash, and this is the repository's first
  // commit, so committing works without a parent.
  EXPECT_EQ(first.json(), repo.git({"rev-parse", "--short", "HEAD"}));
  EXPECT_EQ(repo.git({"log", "-1", "--format=%B"}), "feat: primeiro");
  EXPECT_EQ(harness.call("git_commit", {{"root", dir}, {"message", "x"}}).error(), "nenhum arquivo staged para commitar");
}

TEST(Staging, AmendRefusesAPublishedCommitUnlessAllowed) {
  GitSandbox sandbox;
  auto repo = sandbox.remote();
  testing::CommandHarness harness;
  const std::string dir = repo.dir();
  const std::string before = repo.head();
  auto amend = [&](const std::string& message, bool allow) {
    return harness.call("git_commit_amend", {{"root", dir}, {"message", message}, {"allowPublished", allow}});
  };
  // A published commit is reported as a normal reply with a status, not as an error, and HEAD
  // stays put. The caller can then repeat the request with allowPublished set.
  EXPECT_EQ(amend("fix: nova", false).json(), json::parse(R"({"status":"published","upstream":"origin/main"})"));
  EXPECT_EQ(repo.head(), before);
  const json amended = amend("fix: nova", true).json();
  EXPECT_EQ(amended["status"], "amended");
  EXPECT_EQ(amended["hash"], repo.git({"rev-parse", "--short", "HEAD"}));
  EXPECT_NE(repo.head(), before);

  repo.git({"switch", "-q", "local-only"});
  // Without an upstream there is nothing to compare the commit with, so it does not count as
  // published and the amend goes ahead unasked.
  EXPECT_EQ(amend("fix: sem upstream", false).json()["status"], "amended");
  // Lands on the commit that was amended on main above; amending here moves HEAD alone and leaves
  // that branch where it is.
  repo.git({"switch", "-q", "--detach", "main"});
  EXPECT_EQ(amend("fix: desanexado", false).json()["status"], "amended");
  EXPECT_EQ(repo.git({"log", "-1", "--format=%s"}), "fix: desanexado");

  auto empty = sandbox.empty();
  EXPECT_EQ(harness.call("git_commit_amend", {{"root", empty.dir()}, {"message", "x"}, {"allowPublished", false}}).error(),
            "nenhum commit para corrigir");
}

}  // namespace
}  // namespace korvane
