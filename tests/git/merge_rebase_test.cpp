/*
 * Runs merge, rebase, branch preview and branch deletion on real repositories and pins the JSON or
 * error text that comes back. Calls go through a command harness by command name, except in the
 * last test, which calls delete_branch directly so that it can catch GitError. A test builds its
 * own sandbox, but the steps inside it share one repository. An early switch, commit or unfinished
 * merge therefore decides what later expectations see, and steps can't be reordered freely.
 */
#include "git/merge_rebase.h"

#include <gtest/gtest.h>

#include "git/branch_delete.h"
#include "git/git_runner.h"
#include "support/command_harness.h"
#include "support/git_repo.h"

namespace korvane {
namespace {

using nlohmann::json;
using testing::GitSandbox;

TEST(Merge, UpToDateFastForwardAndConflict) {
  GitSandbox sandbox;
  auto repo = sandbox.merge_conflict();
  testing::CommandHarness harness;
  const std::string dir = repo.dir();
  auto merge = [&](const std::string& b) { return harness.call("git_merge", {{"root", dir}, {"branch", b}}); };
  EXPECT_EQ(merge("main").error(), "branch `main` já é o atual");
  EXPECT_EQ(merge("nada").error(), "branch `nada` não existe");

  repo.git({"branch", "behind", "HEAD~1"});
  // Taken while main is checked out. Two replies quote this hash, one now and one after the
  // conflict, so main must not gain a commit in between.
  const std::string head = repo.git({"rev-parse", "--short", "HEAD"});
  EXPECT_EQ(merge("behind").json(), json::parse(R"({"status":"up_to_date","conflicts":[],"head":")" + head + "\"}"));

  // ff starts on the same commit as behind, so the first merge finds nothing to do. Once novo.txt
  // is committed on behind, ff is its direct ancestor, and the same call has one commit to bring
  // in.
  repo.git({"switch", "-q", "-c", "ff", "HEAD~1"});
  const json ff = merge("behind").json();
  repo.git({"switch", "-q", "behind"});
  repo.write("novo.txt", "x\n");
  repo.commit_all("feat: novo");
  repo.git({"switch", "-q", "ff"});
  const json merged = merge("behind").json();
  EXPECT_EQ(merged["status"], "merged");
  EXPECT_EQ(merged["head"], repo.git({"rev-parse", "--short", "HEAD"}));
  EXPECT_EQ(ff["status"], "up_to_date");

  repo.git({"switch", "-q", "main"});
  const json conflict = merge("other").json();
  // The reply still carries main's old hash, because a merge that stops on a conflict creates no
  // commit.
  EXPECT_EQ(conflict, json::parse(R"({"status":"conflict","conflicts":["conflict.txt"],"head":")" + head + "\"}"));
  // Depends on the conflict above being left unresolved: git then refuses any further merge. rfind
  // with position 0 is a prefix test, used because the rest of the text is git's own message.
  EXPECT_EQ(merge("ff").error().rfind("`git merge --end-of-options ff` falhou (exit code: 128): ", 0), 0u);
}

TEST(Rebase, GuardsConflictAndSuccess) {
  GitSandbox sandbox;
  auto repo = sandbox.rebase_conflict();
  testing::CommandHarness harness;
  const std::string dir = repo.dir();
  auto rebase = [&] { return harness.call("git_rebase", {{"root", dir}}); };
  EXPECT_EQ(rebase().error(), "branch `main` é a própria base `origin/main`: nada a reaplicar");

  // topic sits on the same commit as main. Only the branch name differs, which is enough to pass
  // the guard above and reach the real conflict.
  repo.git({"switch", "-q", "-c", "topic"});
  const json conflict = rebase().json();
  EXPECT_EQ(conflict, json::parse(R"({"status":"conflict","base":"origin/main","conflicts":["conflict.txt"]})"));
  // A stopped rebase leaves HEAD detached, so the check for an operation in progress has to come
  // before the detached HEAD refusal seen at the end of this test.
  EXPECT_EQ(rebase().error(), "já há um merge ou rebase em curso: conclua-o no terminal");
  repo.git({"rebase", "--abort"});

  repo.git({"switch", "-q", "diverged"});
  // The first call replays diverged on top of origin/main. The second then finds the base already
  // contained in the branch.
  EXPECT_EQ(rebase().json(), json::parse(R"({"status":"rebased","base":"origin/main","conflicts":[]})"));
  EXPECT_EQ(rebase().json()["status"], "up_to_date");

  repo.git({"switch", "-q", "ahead"});
  // Publishing the two commits is what triggers the refusal, since a rebase would rewrite history
  // that the upstream already has.
  repo.git({"push", "-q", "origin", "ahead"});
  EXPECT_EQ(rebase().error(), "branch `ahead` tem 2 commit(s) já publicados no upstream: o rebase exigiria push forçado");

  // Comes late because the earlier replies name origin/main as the base. With origin/HEAD gone and
  // no upstream on local-only, neither source of a base is left.
  repo.git({"remote", "set-head", "origin", "--delete"});
  repo.git({"switch", "-q", "local-only"});
  EXPECT_EQ(rebase().error(), "branch `local-only` sem base de rebase (sem origin/HEAD e sem upstream)");
  repo.git({"switch", "-q", "--detach"});
  EXPECT_EQ(rebase().error(), "HEAD desanexado: faça o rebase a partir de um branch");
}

TEST(BranchPreview, CountsAndCounterpart) {
  GitSandbox sandbox;
  auto repo = sandbox.remote();
  testing::CommandHarness harness;
  auto preview = [&](const std::string& b) { return harness.call("git_branch_preview", {{"root", repo.dir()}, {"branch", b}}); };
  // The two counts are separate: ahead has 2 commits to merge but 0 unintegrated, while diverged
  // has 1 of both.
  EXPECT_EQ(preview("ahead").json(), json::parse(R"({"branch":"ahead","mergeCount":2,"unintegrated":0,"remote":"origin/ahead"})"));
  EXPECT_EQ(preview("diverged").json(), json::parse(R"({"branch":"diverged","mergeCount":1,"unintegrated":1,"remote":"origin/diverged"})"));
  EXPECT_EQ(preview("local-only").json()["remote"], nullptr);
  EXPECT_EQ(preview("nada").error(), "branch `nada` não existe");
}

TEST(DeleteBranch, RefusalsTable) {
  GitSandbox sandbox;
  auto repo = sandbox.remote();
  testing::CommandHarness harness;
  auto del = [&](const std::string& b, bool force, const std::string& step) {
    return harness.call("git_delete_branch", {{"root", repo.dir()}, {"branch", b}, {"force", force}, {"step", step}});
  };
  repo.git({"switch", "-q", "diverged"});
  // Force is true here and in the next call, which shows that it does not override the
  // default-branch or current-branch refusals.
  EXPECT_EQ(del("main", true, "remote").error(), "branch `main` é o branch padrão do projeto: não pode ser excluído");
  EXPECT_EQ(del("diverged", true, "local").error(), "branch `diverged` é o atual: troque de branch antes de excluí-lo localmente");
  // Unforced, yet the answer is about the current branch and not about the unintegrated commit, so
  // that check runs first.
  EXPECT_EQ(del("diverged", false, "all").error(), "branch `diverged` é o atual: troque de branch antes de excluí-lo localmente");
  EXPECT_EQ(del("nada", true, "all").error(), "branch `nada` não existe");
  // Branch x does not exist either, but the bad step is rejected while the arguments are decoded,
  // before the branch is looked up.
  EXPECT_EQ(del("x", true, "tudo").error(),
            "invalid args `step` for command `git_delete_branch`: unknown variant `tudo`, expected one of `remote`, `local`, `all`");
  // Leaving diverged lets the next two calls get past the current-branch check. With step all the
  // command counts the commits itself; with local it is `git branch -d` that refuses.
  repo.git({"switch", "-q", "main"});
  EXPECT_EQ(del("diverged", false, "all").error(), "branch `diverged` tem 1 commit(s) não integrados: confirme a exclusão forçada");
  EXPECT_EQ(del("diverged", false, "local").error().rfind("`git branch -d diverged` falhou (exit code: 1): error: ", 0), 0u);

  // HEAD is detached in this repository, so main is not the current branch and the refusal for a
  // sole local branch can be reached.
  auto single = sandbox.detached("single");
  repo.git({"switch", "-q", "main"});
  EXPECT_EQ(harness.call("git_delete_branch", {{"root", single.dir()}, {"branch", "main"}, {"force", true}, {"step", "local"}}).error(),
            "branch `main` é o único branch local: crie outro antes de excluí-lo");
}

TEST(DeleteBranch, AllDeletesRemoteThenLocalAndResumesAfterALocalFailure) {
  GitSandbox sandbox;
  auto repo = sandbox.remote();
  const std::string dir = repo.dir();
  // A branch checked out in another worktree cannot be deleted locally.
  repo.git({"worktree", "add", "-q", (sandbox.root() / "wt-diverged").string(), "diverged"});
  try {
    // The remote goes first, so a failure in the local step leaves the work half done. The message
    // must say that the remote branch is already gone.
    delete_branch(dir, "diverged", true, DeleteStep::All);
    FAIL() << "local deletion succeeded";
  } catch (const GitError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("`git branch -D diverged` falhou (exit code: 1) (o branch remoto já foi excluído): ", 0), 0u)
        << e.what();
  }
  // Asks the remote itself, not the local tracking ref; with --exit-code, ls-remote returns
  // non-zero when no ref matches.
  EXPECT_NE(repo.try_git({"ls-remote", "--exit-code", "origin", "refs/heads/diverged"}).status, 0);
  repo.git({"worktree", "remove", "--force", (sandbox.root() / "wt-diverged").string()});
  // Repeating the call finishes the job: nothing is left to delete on the remote, so that flag is
  // false. Comparing dump() text also fixes the key order.
  EXPECT_EQ(delete_branch(dir, "diverged", true, DeleteStep::All).dump(), R"({"remoteDeleted":false,"localDeleted":true})");

  EXPECT_EQ(delete_branch(dir, "behind", false, DeleteStep::Remote).dump(), R"({"remoteDeleted":true,"localDeleted":false})");
  // Without a remote counterpart only the local step runs.
  EXPECT_EQ(delete_branch(dir, "local-only", true, DeleteStep::All).dump(), R"({"remoteDeleted":false,"localDeleted":true})");
}

}  // namespace
}  // namespace korvane
