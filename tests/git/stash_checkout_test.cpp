/*
 * Covers saving and restoring stashes, switching to local and remote branches, and creating a
 * branch. Stashes are addressed by full hash, so a request still finds the right entry after the
 * stack has shifted. The checkout and creation tests mix successes with refusals and check the
 * current branch afterwards, since a refused request must not switch. Setup steps such as extra
 * remotes or local edits stay in place for the rest of a test.
 */
#include "git/stash_checkout.h"

#include <gtest/gtest.h>

#include "git/git_runner.h"
#include "support/command_harness.h"
#include "support/git_repo.h"

namespace korvane {
namespace {

using nlohmann::json;
using testing::GitSandbox;

TEST(Stash, StashAndPopRoundTripByHash) {
  GitSandbox sandbox;
  auto repo = sandbox.stash_stack();
  testing::CommandHarness harness;
  const std::string dir = repo.dir();
  // The stack already holds older stashes. With a clean tree the command must fail instead of
  // passing off the top one as new.
  EXPECT_EQ(harness.call("git_stash", {{"root", dir}}).error(), "nenhuma alteração: nada a guardar");

  repo.write("solto.txt", "novo\n");
  const json stashed = harness.call("git_stash", {{"root", dir}}).json();
  // solto.txt is untracked, and a plain git stash would leave it in place. The count of 1 and the
  // missing file show that untracked files are included.
  EXPECT_EQ(stashed["files"], 1);
  EXPECT_EQ(stashed["stash"], repo.stash_hashes().front());
  EXPECT_FALSE(repo.exists("solto.txt"));
  // Git adds the "On main: " part itself; the command supplies the rest, ending in the branch
  // name.
  EXPECT_EQ(repo.git({"log", "-1", "--format=%s", "refs/stash"}), "On main: korvane: main");

  // The second-newest stash goes back by its hash, whatever its letter case.
  const std::string second = repo.stash_hashes()[1];
  std::string upper = second;
  for (auto& c : upper) c = static_cast<char>(std::toupper(c));
  // Git pops by position, so the hash has to be mapped to its place in the stack. This entry is at
  // index 1, and the newer one above it must stay.
  ASSERT_TRUE(harness.call("git_stash_pop", {{"root", dir}, {"stash", " " + upper + " "}}).ok());
  EXPECT_EQ(repo.read("a.txt"), "a guardado\n");
  EXPECT_FALSE(repo.exists("solto.txt"));
  // The stack held two entries, the new stash made three, and the pop leaves two.
  EXPECT_EQ(repo.stash_hashes().size(), 2u);

  EXPECT_EQ(harness.call("git_stash_pop", {{"root", dir}, {"stash", second}}).error(), "stash `" + second + "` não encontrado");
  // Dropping the first character leaves 39, one short of a full hash, so the format check fails
  // before any lookup.
  EXPECT_EQ(harness.call("git_stash_pop", {{"root", dir}, {"stash", second.substr(1)}}).error(),
            "stash `" + second.substr(1) + "` inválido: esperado hash de 40 caracteres hexadecimais");
}

TEST(Stash, ConflictingPopKeepsTheStash) {
  GitSandbox sandbox;
  auto repo = sandbox.stash_stack();
  // Commits different content for the same file, so applying the stash on top of it cannot merge.
  repo.write("a.txt", "a no commit\n");
  repo.commit_all("feat: muda a");
  const std::string top = repo.stash_hashes().front();
  try {
    pop_stash(repo.dir(), top);
    FAIL() << "no conflict";
  } catch (const GitError& e) {
    // The stash-conflict prefix sets this failure apart from other failed pops.
    EXPECT_EQ(std::string(e.what()).rfind("stash-conflict: `git stash pop stash@{0}` falhou (exit code: 1): ", 0), 0u) << e.what();
  }
  // Git drops an entry only after a clean pop, so the saved work can still be recovered.
  EXPECT_EQ(repo.stash_hashes().front(), top);
}

TEST(Stash, DetachedHeadLabelsTheStashWithTheShortHash) {
  GitSandbox sandbox;
  auto repo = sandbox.detached();
  repo.write("a.txt", "mudado\n");
  stash_changes(repo.dir());
  // With no branch name to use, the label falls back to the short hash. Stashing does not move
  // HEAD, so reading the hash afterwards gives the same value.
  EXPECT_EQ(repo.git({"log", "-1", "--format=%s", "refs/stash"}),
            "On (no branch): korvane: " + repo.git({"rev-parse", "--short", "HEAD"}));
}

TEST(Checkout, LocalAndRemoteBranches) {
  GitSandbox sandbox;
  auto repo = sandbox.remote();
  testing::CommandHarness harness;
  const std::string dir = repo.dir();
  auto checkout = [&](const std::string& b) { return harness.call("git_checkout", {{"root", dir}, {"branch", b}}); };
  EXPECT_EQ(checkout("main").error(), "branch `main` já é o atual");
  // The remote-tracking branch exists, but this command accepts local branches only; the remote
  // form is tested below.
  EXPECT_EQ(checkout("origin/ahead").error(), "branch `origin/ahead` não existe");
  EXPECT_EQ(checkout("a b").error(), "branch `a b` inválido: nome não pode conter espaço");
  ASSERT_TRUE(checkout(" ahead ").ok());
  EXPECT_EQ(repo.current_branch(), "ahead");

  repo.git({"push", "-q", "origin", "main:refs/heads/x"});
  // A remote name may contain a slash, which makes `origin/feature/x` ambiguous: branch feature/x
  // on origin, or branch x on origin/feature. The reply must be x, so the longer remote name has
  // to win.
  repo.git({"remote", "add", "origin/feature", sandbox.origin_of().string()});
  repo.git({"fetch", "-q", "origin/feature"});
  auto remote = [&](const std::string& b) { return harness.call("git_checkout_remote", {{"root", dir}, {"remoteBranch", b}}); };
  EXPECT_EQ(remote("origin/feature/x").json(), json({{"branch", "x"}}));
  EXPECT_EQ(repo.current_branch(), "x");
  EXPECT_EQ(repo.git({"rev-parse", "--abbrev-ref", "x@{upstream}"}), "origin/feature/x");
  // The prefix matches a remote but leaves an empty branch name, which is treated as belonging to
  // no remote.
  EXPECT_EQ(remote("origin/").error(), "branch remoto `origin/` não pertence a nenhum remoto configurado");
  EXPECT_EQ(remote("nada/x").error(), "branch remoto `nada/x` não pertence a nenhum remoto configurado");
  EXPECT_EQ(remote("-x").error(), "branch remoto `-x` inválido: nome não pode ser vazio nem começar por `-`");
  // ahead became a local branch to switch to earlier in this test, and checking out its remote
  // form must not overwrite or reset it.
  EXPECT_EQ(remote("origin/ahead").error(), "branch local `ahead` já existe: troque para ele");
  EXPECT_EQ(remote("origin/nada").error(), "branch remoto `origin/nada` não existe");
  EXPECT_EQ(repo.current_branch(), "x");
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

TEST(CreateBranch, AnswersInvalidOrCreates) {
  testing::GitSandbox sandbox;
  auto repo = sandbox.merge_conflict();
  // An uncommitted file, there to show that creating a branch and switching to it keeps local
  // work.
  repo.write("local.txt", "mudança local\n");
  testing::CommandHarness harness;
  // The leading space in the root checks that the path is trimmed before use.
  auto create = [&](const std::string& name) { return harness.call("git_create_branch", {{"root", " " + repo.dir()}, {"name", name}}); };
  // Bad names are answered as data with a reason, not as errors. The branch field holds the
  // trimmed name: " main " comes back as main, and three spaces come back as an empty string.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"   ", R"({"status":"invalid","reason":"format","branch":""})"},
      {"-b", R"({"status":"invalid","reason":"format","branch":"-b"})"},
      {"a b", R"({"status":"invalid","reason":"format","branch":"a b"})"},
      {"a..b", R"({"status":"invalid","reason":"format","branch":"a..b"})"},
      {" main ", R"({"status":"invalid","reason":"exists","branch":"main"})"},
      {"other", R"({"status":"invalid","reason":"exists","branch":"other"})"},
  };
  for (const auto& [name, expected] : refused) EXPECT_EQ(create(name).data, expected) << name;
  EXPECT_EQ(repo.current_branch(), "main");
  EXPECT_EQ(create(" feature/nova ").data, R"({"status":"created","branch":"feature/nova"})");
  EXPECT_EQ(repo.current_branch(), "feature/nova");
  EXPECT_EQ(repo.read("local.txt"), "mudança local\n");
  // A folder that is not a repository is a real error, unlike a bad name.
  EXPECT_EQ(harness.call("git_create_branch", {{"root", sandbox.not_git().string()}, {"name", "x"}}).error(), "sem-git");
}

}  // namespace
}  // namespace korvane
