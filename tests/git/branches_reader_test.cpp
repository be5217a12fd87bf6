#include "git/branches_reader.h"

#include <gtest/gtest.h>

#include "git/branch_relations.h"
#include "git/git_runner.h"
#include "support/command_harness.h"
#include "support/git_repo.h"

namespace korvane {
namespace {

using nlohmann::json;
using testing::GitSandbox;

std::string track_of(const BranchDetail& d) {
  if (!d.upstream) return "none";
  return *d.upstream + " " + std::to_string(*d.ahead) + "/" + std::to_string(*d.behind);
}

TEST(BranchesReader, TrackTexts) {
  struct Case {
    const char* upstream;
    const char* short_name;
    const char* track;
    const char* expected;
  };
  const Case cases[] = {
      {"refs/remotes/origin/a", "origin/a", "", "origin/a 0/0"},
      {"refs/remotes/origin/a", "origin/a", "[ahead 2]", "origin/a 2/0"},
      {"refs/remotes/origin/a", "origin/a", "[ahead 1, behind 3]", "origin/a 1/3"},
      {"refs/remotes/origin/a", "origin/a", "[behind +4]", "origin/a 0/4"},
      {"refs/remotes/origin/a", "origin/a", "[gone]", "none"},
      {"refs/remotes/origin/a", "origin/a", "[ahead x]", "none"},
      {"refs/remotes/origin/a", "origin/a", "ahead 1", "none"},
      {"refs/remotes/origin/a", "", "", "none"},
      {"origin/a", "origin/a", "", "none"},
  };
  for (const auto& c : cases) {
    BranchDetail detail{.name = "a"};
    apply_track(detail, c.upstream, c.short_name, c.track);
    EXPECT_EQ(track_of(detail), c.expected) << c.track << " / " << c.upstream;
  }
}

TEST(BranchesReader, RefsRemoteHeadPointersAndRemoteSettings) {
  const std::string nul(1, '\0');
  const std::string output =
      "refs/heads/b" + nul + nul + nul + nul + "2024-01-01T00:00:00+00:00" + nul + "\n" +
      "refs/heads/a" + nul + "refs/remotes/origin/a" + nul + "origin/a" + nul + "[ahead 1]" + nul + "d" + nul + "\r\n" +
      "refs/remotes/origin/HEAD" + nul + nul + nul + nul + nul + "refs/remotes/origin/a\n" +
      "refs/remotes/backup/HEAD" + nul + nul + nul + nul + nul + "refs/remotes/backup/x\n" +
      "refs/remotes/origin/a" + nul + nul + nul + nul + nul + "\n" + "refs/tags/v1" + nul + "\n";
  const RefsReading refs = parse_refs(output, std::string("a"));
  EXPECT_EQ(refs.branches, (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(refs.details.size(), 2u);
  EXPECT_EQ(track_of(refs.details[0]), "origin/a 1/0");
  EXPECT_EQ(refs.details[1].last_commit_date, "2024-01-01T00:00:00+00:00");
  EXPECT_EQ(refs.remote_branches, (std::vector<std::string>{"origin/a"}));
  EXPECT_EQ(refs.remote_default, "origin/a");
  ASSERT_TRUE(refs.current_upstream);
  EXPECT_EQ(refs.current_upstream->first, "refs/remotes/origin/a");

  const RemoteSettings settings = parse_remote_settings(
      "remote.origin.url\n/x" + nul + "remote.origin.fetch\n+refs" + nul + "remote.up.stream.url\n/y" + nul +
      "remote.pushDefault\nup.stream" + nul + "remote.PUSHDEFAULT\nbackup" + nul);
  EXPECT_EQ(settings.remotes, (std::vector<std::string>{"origin", "up.stream"}));
  EXPECT_EQ(settings.push_default, "backup");
}

TEST(BranchesReader, PickPublishRemote) {
  using V = std::vector<std::string>;
  EXPECT_EQ(pick_publish_remote(V{"fork"}, std::string("origin")), "fork");
  EXPECT_EQ(pick_publish_remote(V{"backup", "origin"}, std::nullopt), "origin");
  EXPECT_EQ(pick_publish_remote(V{"backup", "origin"}, std::string("backup")), "backup");
  EXPECT_EQ(pick_publish_remote(V{"backup", "origin"}, std::string("nada")), "origin");
  EXPECT_EQ(pick_publish_remote(V{"a", "b"}, std::nullopt), std::nullopt);
  EXPECT_EQ(pick_publish_remote(V{}, std::nullopt), std::nullopt);
}

TEST(BranchesReader, ReadsTheRemoteScenario) {
  GitSandbox sandbox;
  auto repo = sandbox.remote();
  testing::CommandHarness harness;
  const auto answer = harness.call("git_branches", {{"root", repo.dir()}});
  ASSERT_TRUE(answer.ok()) << answer.data;
  const json info = answer.json();
  EXPECT_EQ(answer.data.find("{\"current\":\"main\",\"branches\":"), 0u) << answer.data;
  EXPECT_EQ(info["branches"], json({"ahead", "behind", "diverged", "gone", "local-only", "main"}));
  EXPECT_EQ(info["detached"], false);
  EXPECT_EQ(info["upstream"], "origin/main");
  EXPECT_EQ(info["ahead"], 0);
  EXPECT_EQ(info["behind"], 0);
  EXPECT_EQ(info["remotes"], json({"backup", "origin"}));
  EXPECT_EQ(info["publishRemote"], "origin");
  EXPECT_EQ(info["remoteBranches"], json({"origin/ahead", "origin/behind", "origin/diverged", "origin/main"}));
  EXPECT_EQ(info["remoteDefault"], "origin/main");
  EXPECT_EQ(info["rebaseBase"], "origin/main");
  EXPECT_EQ(info["publishedSinceBase"], 0);
  EXPECT_EQ(info["mergeInProgress"], false);
  EXPECT_EQ(info["mergeMessage"], nullptr);
  EXPECT_EQ(info["rebaseInProgress"], false);
  std::map<std::string, std::string> tracks;
  for (const auto& d : info["branchDetails"]) {
    tracks[d["name"]] = d["upstream"].is_null() ? "none"
                                                 : d["upstream"].get<std::string>() + " " + d["ahead"].dump() + "/" + d["behind"].dump();
    EXPECT_FALSE(d["lastCommitDate"].get<std::string>().empty());
  }
  EXPECT_EQ(tracks, (std::map<std::string, std::string>{{"ahead", "origin/ahead 2/0"},
                                                        {"behind", "origin/behind 0/3"},
                                                        {"diverged", "origin/diverged 1/2"},
                                                        {"gone", "none"},
                                                        {"local-only", "none"},
                                                        {"main", "origin/main 0/0"}}));
  EXPECT_EQ(info.size(), 16u) << "internal fields must not reach the interface";
}

TEST(BranchesReader, RebaseBaseFallsBackToTheUpstreamAndCountsPublishedCommits) {
  GitSandbox sandbox;
  auto repo = sandbox.remote();
  repo.git({"switch", "-q", "ahead"});
  repo.git({"push", "-q", "origin", "ahead"});
  BranchesInfo info = read_branches(repo.dir());
  EXPECT_EQ(info.rebase_base, "origin/main");
  EXPECT_EQ(info.published_since_base, 2u);
  EXPECT_EQ(info.upstream_ref, "refs/remotes/origin/ahead");

  repo.git({"remote", "set-head", "origin", "--delete"});
  info = read_branches(repo.dir());
  EXPECT_EQ(info.remote_default, std::nullopt);
  EXPECT_EQ(info.rebase_base, "origin/ahead");
  EXPECT_EQ(default_branch_name(info), "main");
  repo.git({"config", "remote.pushDefault", "backup"});
  EXPECT_EQ(read_branches(repo.dir()).publish_remote, "backup");
}

TEST(BranchesReader, DetachedHeadAndMergeState) {
  GitSandbox sandbox;
  auto detached = sandbox.detached();
  BranchesInfo info = read_branches(detached.dir());
  EXPECT_EQ(info.current, std::nullopt);
  EXPECT_TRUE(info.detached);
  EXPECT_EQ(info.upstream, std::nullopt);
  EXPECT_EQ(info.branches, std::vector<std::string>{"main"});
  EXPECT_TRUE(info.remotes.empty());
  EXPECT_EQ(info.publish_remote, std::nullopt);

  auto merging = sandbox.merge_conflict();
  merging.try_git({"merge", "other"});
  info = read_branches(merging.dir());
  EXPECT_TRUE(info.state.merge_in_progress);
  ASSERT_TRUE(info.state.merge_message);
  EXPECT_EQ(info.state.merge_message->rfind("Merge branch 'other'", 0), 0u) << *info.state.merge_message;
  merging.git({"merge", "--abort"});
  info = read_branches(merging.dir());
  EXPECT_FALSE(info.state.merge_in_progress);
  EXPECT_EQ(info.state.merge_message, std::nullopt);
}

TEST(BranchesReader, DefaultBranchFollowsOriginsDefaultWithoutFallback) {
  BranchesInfo info;
  info.branches = {"main", "trunk"};
  info.remote_default = "origin/trunk";
  EXPECT_EQ(default_branch_name(info), "trunk");
  info.remote_default = "origin/develop";
  EXPECT_EQ(default_branch_name(info), std::nullopt);
  info.remote_default.reset();
  info.branches = {"master", "x"};
  EXPECT_EQ(default_branch_name(info), "master");
}

TEST(BranchRelations, UpstreamUnintegratedAndCounts) {
  GitSandbox sandbox;
  auto repo = sandbox.remote();
  const auto ahead = branch_upstream(repo.dir(), "ahead", std::nullopt);
  ASSERT_TRUE(ahead);
  EXPECT_EQ(ahead->remote, "origin");
  EXPECT_EQ(ahead->name, "ahead");
  EXPECT_EQ(ahead->ref, "refs/remotes/origin/ahead");
  EXPECT_EQ(unintegrated_count(repo.dir(), "ahead", ahead), 0u) << "local-only holds its commits";
  EXPECT_EQ(unintegrated_count(repo.dir(), "diverged", branch_upstream(repo.dir(), "diverged", std::nullopt)), 1u);
  EXPECT_EQ(branch_upstream(repo.dir(), "gone", std::nullopt), std::nullopt);
  EXPECT_EQ(branch_upstream(repo.dir(), "local-only", std::string("origin")), std::nullopt);
  repo.git({"push", "-q", "origin", "local-only"});
  const auto fallback = branch_upstream(repo.dir(), "local-only", std::string("origin"));
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->ref, "refs/remotes/origin/local-only");
  try {
    rev_list_count(repo.dir(), {"log", "-1", "--format=tformat:aviso"});
    FAIL();
  } catch (const GitError& e) {
    EXPECT_EQ(std::string(e.what()), "`git log -1 --format=tformat:aviso` devolveu contagem inválida: aviso\n");
  }
}

}  // namespace
}  // namespace korvane
