/*
 * Covers fetch, pull, push, sync and publish for the current branch, from refusals to real
 * transfers. The transfers start with the sandbox's own remotes and move on to a git daemon, an
 * HTTP server, a server that demands credentials and one that never answers. Some tests use the
 * command harness and others call the functions directly, reading the text of the error thrown.
 * Branch switches and config edits persist within a test, so the order of its steps matters.
 */
#include "git/remote_ops.h"

#include <gtest/gtest.h>

#include "git/git_runner.h"
#include "support/command_harness.h"
#include "support/eventually.h"
#include "support/git_repo.h"
#include "support/git_servers.h"

namespace korvane {
namespace {

using nlohmann::json;
using testing::GitSandbox;

TEST(RemoteOps, DetachedAndNoCommitRefusals) {
  GitSandbox sandbox;
  auto detached = sandbox.detached();
  testing::CommandHarness harness;
  const std::vector<std::pair<std::string, std::string>> detached_texts = {
      {"git_fetch", "HEAD desanexado: busque o remoto a partir de um branch"},
      {"git_pull", "HEAD desanexado: baixe do remoto a partir de um branch"},
      {"git_push", "HEAD desanexado: faça push a partir de um branch"},
      {"git_sync", "HEAD desanexado: sincronize a partir de um branch"},
      {"git_publish", "HEAD desanexado: publique a partir de um branch"}};
  for (const auto& [command, text] : detached_texts) EXPECT_EQ(harness.call(command, {{"root", detached.dir()}}).error(), text);

  auto empty = sandbox.empty();
  EXPECT_EQ(harness.call("git_pull", {{"root", empty.dir()}}).error(), "branch `main` ainda não tem commit: nada a baixar");
  EXPECT_EQ(harness.call("git_push", {{"root", empty.dir()}}).error(), "branch `main` ainda não tem commit: nada a enviar");
  EXPECT_EQ(harness.call("git_sync", {{"root", empty.dir()}}).error(), "branch `main` ainda não tem commit: nada a sincronizar");
  EXPECT_EQ(harness.call("git_publish", {{"root", empty.dir()}}).error(), "branch `main` ainda não tem commit: nada a publicar");
  // Fetch answers differently from the other four: on a branch with no commit it complains about
  // the missing upstream, not about the missing commit.
  EXPECT_EQ(harness.call("git_fetch", {{"root", empty.dir()}}).error(), "branch `main` sem upstream: nada a buscar");
}

TEST(RemoteOps, FetchPullPushSyncAgainstABareRepository) {
  GitSandbox sandbox;
  auto repo = sandbox.remote();
  testing::CommandHarness harness;
  const std::string dir = repo.dir();
  repo.git({"switch", "-q", "diverged"});
  const json fetched = harness.call("git_fetch", {{"root", dir}}).json();
  EXPECT_EQ(fetched["branch"], "diverged");
  EXPECT_EQ(fetched["upstream"], "origin/diverged");

  // Diverged with no pull strategy configured: the pull merges.
  const json synced = harness.call("git_sync", {{"root", dir}}).json();
  EXPECT_EQ(synced["branch"], "diverged");
  // diverged starts with a local commit that its upstream lacks, so the two refs can match only if
  // sync also pushed after pulling.
  EXPECT_EQ(repo.rev("HEAD"), repo.rev("origin/diverged"));
  // The -1 caps the output at one commit, so "1" means that a merge commit is reachable from HEAD.
  EXPECT_EQ(repo.git({"rev-list", "--count", "--merges", "-1", "HEAD"}), "1") << "the pull merged";

  repo.git({"switch", "-q", "ahead"});
  const json pushed = harness.call("git_push", {{"root", dir}}).json();
  EXPECT_EQ(pushed["upstream"], "origin/ahead");
  EXPECT_EQ(repo.rev("origin/ahead"), repo.head());

  repo.git({"switch", "-q", "behind"});
  EXPECT_EQ(harness.call("git_pull", {{"root", dir}}).json()["branch"], "behind");
  EXPECT_EQ(repo.head(), repo.rev("origin/behind"));

  repo.git({"switch", "-q", "local-only"});
  // Push answers a missing upstream with its own advice, while pull lets git fail and quotes the
  // exit code and message.
  EXPECT_EQ(harness.call("git_push", {{"root", dir}}).error(), "branch `local-only` sem upstream: use Publicar branch");
  EXPECT_EQ(harness.call("git_pull", {{"root", dir}}).error().rfind("`git pull` falhou (exit code: 1): ", 0), 0u);
  const json published = harness.call("git_publish", {{"root", dir}}).json();
  // The output field is copied from the reply into the expected value, because it holds free text.
  // The comparison still fixes the other three values and the set of keys.
  EXPECT_EQ(published, json({{"branch", "local-only"}, {"remote", "origin"}, {"upstream", "origin/local-only"}, {"output", published["output"]}}));
  EXPECT_EQ(repo.git({"rev-parse", "--abbrev-ref", "local-only@{upstream}"}), "origin/local-only");
  // Refused because the publish above set the upstream, so publishing works once per branch.
  EXPECT_EQ(harness.call("git_publish", {{"root", dir}}).error(), "branch `local-only` já tem upstream (origin/local-only)");
}

TEST(RemoteOps, APullFollowsTheBranchsOwnRebaseSetting) {
  GitSandbox sandbox;
  auto repo = sandbox.remote();
  testing::CommandHarness harness;
  repo.git({"switch", "-q", "diverged"});
  // The setting belongs to this branch alone. The pull must leave the choice between merge and
  // rebase to git's configuration for the test to pass.
  repo.git({"config", "branch.diverged.rebase", "true"});
  const std::string local_subject = repo.git({"log", "-1", "--format=%s"});
  EXPECT_EQ(harness.call("git_pull", {{"root", repo.dir()}}).json()["branch"], "diverged");
  EXPECT_EQ(repo.git({"rev-list", "--count", "--merges", "HEAD"}), "0") << "the pull rebased instead of merging";
  // The local commit was replayed on top of the fetched tip, so its parent is now origin/diverged.
  // Its hash changes but its subject does not, which is why the subject is compared.
  EXPECT_EQ(repo.rev("HEAD~1"), repo.rev("origin/diverged"));
  EXPECT_EQ(repo.git({"log", "-1", "--format=%s"}), local_subject);
}

TEST(RemoteOps, PublishPicksTheRemote) {
  GitSandbox sandbox;
  auto repo = sandbox.remote();
  const std::string dir = repo.dir();
  repo.git({"switch", "-q", "local-only"});
  // After the rename the remotes include primeiro and backup but no origin. With
  // remote.pushDefault unset there is no rule to choose between them, so publishing refuses
  // instead of guessing.
  repo.git({"remote", "rename", "origin", "primeiro"});
  EXPECT_EQ(testing::git_error_of([&] { publish_current(dir); }), "sem remoto de destino: defina remote.pushDefault ou crie origin");
  repo.git({"config", "remote.pushDefault", "backup"});
  EXPECT_EQ(publish_current(dir)["upstream"], "backup/local-only");

  auto lone = sandbox.empty("lone");
  lone.write("a.txt", "a\n");
  // Without a commit, publishing would stop at the check for an empty branch and never get as far
  // as choosing a remote.
  lone.commit_all("feat: a");
  EXPECT_EQ(testing::git_error_of([&] { publish_current(lone.dir()); }), "nenhum remoto configurado");
  lone.git({"remote", "add", "qualquer", (sandbox.root() / "remote-backup.git").string()});
  // The default names a remote that does not exist. The sole configured remote is still used, so
  // this setting must not cause a failure here.
  lone.git({"config", "remote.pushDefault", "outro"});
  EXPECT_EQ(publish_current(lone.dir())["remote"], "qualquer");
}

TEST(RemoteOps, FetchNeedsAnUpstreamOnAConfiguredRemote) {
  GitSandbox sandbox;
  auto repo = sandbox.remote();
  repo.git({"switch", "-q", "ahead"});
  // An upstream on a remote that is not configured: git reports none at all.
  repo.git({"config", "branch.ahead.remote", "sumido"});
  EXPECT_EQ(testing::git_error_of([&] { fetch_current(repo.dir()); }), "branch `ahead` sem upstream: nada a buscar");
  // An upstream that is a local branch: git reports it, but there is no remote to fetch.
  repo.git({"config", "branch.ahead.remote", "."});
  // With the remote set to `.`, git reads the merge ref as a branch of this same repository. The
  // upstream becomes plain `main`, with no remote name in front.
  repo.git({"config", "branch.ahead.merge", "refs/heads/main"});
  EXPECT_EQ(testing::git_error_of([&] { fetch_current(repo.dir()); }), "upstream `main` não aponta para um remoto configurado");
}

TEST(RemoteOps, GitDaemonAndHttpBackend) {
  GitSandbox sandbox;
  auto repo = sandbox.remote();
  testing::GitDaemonServer daemon(sandbox.root());
  testing::GitHttpServer http(sandbox.root(), testing::GitHttpServer::Mode::Serve);
  // set-url changes the address but keeps the remote's name and tracking refs, so the upstream is
  // still origin/ahead over the new transport.
  repo.git({"remote", "set-url", "origin", daemon.url("remote-origin.git")});
  repo.git({"switch", "-q", "ahead"});
  EXPECT_EQ(push_current(repo.dir())["upstream"], "origin/ahead");
  EXPECT_EQ(fetch_current(repo.dir())["branch"], "ahead");

  repo.git({"remote", "set-url", "origin", http.url("remote-origin.git")});
  repo.write("http.txt", "http\n");
  // Gives sync something to send; the final comparison would otherwise hold without any transfer
  // over HTTP.
  repo.commit_all("feat: por http");
  EXPECT_EQ(sync_current(repo.dir())["branch"], "ahead");
  EXPECT_EQ(repo.rev("origin/ahead"), repo.head());
}

TEST(RemoteOps, RefusedCredentialsFailWithoutAPrompt) {
  GitSandbox sandbox;
  auto repo = sandbox.remote();
  testing::GitHttpServer refusing(sandbox.root(), testing::GitHttpServer::Mode::RefuseWithBasicAuth);
  repo.git({"remote", "set-url", "origin", refusing.url("remote-origin.git")});
  const std::string text = testing::git_error_of([&] { fetch_current(repo.dir()); });
  EXPECT_EQ(text.rfind("`git fetch` falhou (exit code: 128): ", 0), 0u) << text;
  // Git prints this phrase when terminal prompts are turned off. Without that setting it could
  // wait for a user name that nobody will type.
  EXPECT_NE(text.find("terminal prompts disabled"), std::string::npos) << text;
}

TEST(RemoteOps, AServerThatNeverAnswersIsStoppedAtTheLimit) {
  GitSandbox sandbox;
  auto repo = sandbox.remote();
  testing::HungListener hung;
  repo.git({"remote", "set-url", "origin", hung.url()});
  // All three limits are one second, so the messages below read 1 s whichever of them applies.
  const RemoteTimeLimits short_limits{1, 1, 1};
  EXPECT_EQ(testing::git_error_of([&] { fetch_current(repo.dir(), short_limits); }), "`git fetch --end-of-options origin` excedeu o tempo limite (1 s) e foi encerrado");
  EXPECT_EQ(testing::git_error_of([&] { push_current(repo.dir(), short_limits); }), "`git push` excedeu o tempo limite (1 s) e foi encerrado");
  // Git can run its transport as a child process, so stopping the parent alone might leave a
  // helper connected. The check polls for up to 10 seconds because processes may take a moment to
  // disappear.
  EXPECT_TRUE(testing::eventually([&] { return !testing::process_running_with(hung.url()); }, std::chrono::seconds(10)))
      << "a git process is still talking to the hung server";
}

}  // namespace
}  // namespace korvane
