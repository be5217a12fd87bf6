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
    EXPECT_EQ(config_may_name_upstream(root), c.may) << c.name;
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

}  // namespace
}  // namespace korvane
