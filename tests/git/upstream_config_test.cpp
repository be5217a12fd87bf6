#include "git/upstream_config.h"

#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "git/log_reader.h"
#include "support/git_repo.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::GitRepo;
using testing::GitSandbox;

void append(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::app) << text; }

TEST(UpstreamConfig, TellsWhetherAnyConfigurationCanNameAnUpstream) {
  struct Case {
    const char* name;
    std::function<std::string(GitSandbox&)> repository;  // answers the root to ask about
    bool may;
  };
  const Case cases[] = {
      {"a fresh repository", [](GitSandbox& s) { return s.history().dir(); }, false},
      {"a linked worktree of a repository without upstreams", [](GitSandbox& s) { return s.linked().dir(); }, false},
      {"a clone whose branches track the remote", [](GitSandbox& s) { return s.remote().dir(); }, true},
      {"a linked worktree of that clone",
       [](GitSandbox& s) {
         const GitRepo clone = s.remote();
         clone.git({"worktree", "add", "-q", "-b", "wt", (s.root() / "wt").string()});
         return (s.root() / "wt").string();
       },
       true},
      {"a key written in capitals",
       [](GitSandbox& s) {
         const GitRepo repo = s.history();
         append(repo.path() / ".git" / "config", "[branch \"main\"]\n\tREMOTE = .\n\tMERGE = refs/heads/feature\n");
         return repo.dir();
       },
       true},
      {"merge settings in the global file",
       [](GitSandbox& s) {
         append(s.env().root() / "gitconfig", "[merge]\n\tconflictStyle = diff3\n");
         return s.history().dir();
       },
       true},
      {"an include in the repository's file",
       [](GitSandbox& s) {
         const GitRepo repo = s.history();
         repo.git({"config", "include.path", "elsewhere"});
         return repo.dir();
       },
       true},
      {"configuration given through the environment",
       [](GitSandbox& s) {
         s.env().set("GIT_CONFIG_COUNT", "1");
         s.env().set("GIT_CONFIG_KEY_0", "branch.main.merge");
         s.env().set("GIT_CONFIG_VALUE_0", "refs/heads/feature");
         return s.history().dir();
       },
       true},
      {"a .git folder without its configuration",
       [](GitSandbox& s) {
         fs::create_directories(s.root() / "odd" / ".git");
         return (s.root() / "odd").string();
       },
       true},
  };
  for (const auto& c : cases) {
    GitSandbox sandbox;
    const std::string root = c.repository(sandbox);
    EXPECT_EQ(read_upstream_settings(root).may_name_upstream, c.may) << c.name;
  }
}

TEST(UpstreamConfig, AnUpstreamNamedOnlyInTheGlobalFileStillMarksTheLog) {
  GitSandbox sandbox;
  const GitRepo repo = sandbox.remote();
  for (const char* branch : {"main", "ahead", "behind", "diverged", "gone"})
    repo.git({"config", "--remove-section", std::string("branch.") + branch});
  append(sandbox.env().root() / "gitconfig", "[branch \"main\"]\n\tremote = origin\n\tmerge = refs/heads/main\n");
  const auto log = read_log(repo.dir(), std::nullopt, std::nullopt);
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(log[0].in_upstream);
}

TEST(UpstreamConfig, FingerprintChangesWithEveryFileThatDecidesTheUpstreamOrTheHistory) {
  struct Case {
    const char* name;
    std::function<void(GitSandbox&, const GitRepo&)> change;
    bool fingerprinted;  // whether the files can still tell, after the change
  };
  const Case cases[] = {
      {"an upstream set", [](GitSandbox&, const GitRepo& r) { r.git({"branch", "-q", "--set-upstream-to=origin/ahead"}); }, true},
      {"a global setting", [](GitSandbox& s, const GitRepo&) { append(s.env().root() / "gitconfig", "[core]\n\tabbrev = 9\n"); }, true},
      {"a shallow boundary", [](GitSandbox&, const GitRepo& r) { append(r.path() / ".git" / "shallow", r.head() + "\n"); }, true},
      {"grafts", [](GitSandbox&, const GitRepo& r) { append(r.path() / ".git" / "info" / "grafts", r.head() + "\n"); }, true},
      {"an include", [](GitSandbox&, const GitRepo& r) { r.git({"config", "include.path", "elsewhere"}); }, false},
      {"a remote described by a file", [](GitSandbox&, const GitRepo& r) { append(r.path() / ".git" / "remotes" / "old", "URL: x\n"); }, false},
      {"configuration from the environment", [](GitSandbox& s, const GitRepo&) { s.env().set("GIT_CONFIG_COUNT", "0"); }, false},
  };
  for (const auto& c : cases) {
    GitSandbox sandbox;
    const GitRepo repo = sandbox.remote();
    const auto before = read_upstream_settings(repo.dir()).fingerprint;
    ASSERT_TRUE(before) << c.name;
    EXPECT_EQ(read_upstream_settings(repo.dir()).fingerprint, before) << c.name;
    fs::create_directories(repo.path() / ".git" / "info");
    fs::create_directories(repo.path() / ".git" / "remotes");
    c.change(sandbox, repo);
    const auto after = read_upstream_settings(repo.dir()).fingerprint;
    EXPECT_EQ(after.has_value(), c.fingerprinted) << c.name;
    if (after) EXPECT_NE(*after, *before) << c.name;
  }
}

}  // namespace
}  // namespace korvane
