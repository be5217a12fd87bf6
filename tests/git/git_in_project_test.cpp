// A project can hold a file named `git`; with an empty or relative entry in PATH, a lookup made
// after the change into the project would run it. It never runs: git is found in absolute
// folders only and started by that path.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "git/git_runner.h"
#include "project/git_init.h"
#include "support/git_repo.h"
#include "worktree/worktree_create.h"
#include "worktree/worktree_project.h"

namespace korvane::testing {
namespace {

namespace fs = std::filesystem;

// Puts an executable `git` at the root of `folder` that leaves `marker` behind when it runs.
void plant_fake_git(const fs::path& folder, const fs::path& marker) {
  std::ofstream script(folder / "git");
  script << "#!/bin/sh\necho \"$@\" >> '" << marker.string() << "'\nexit 0\n";
  script.close();
  fs::permissions(folder / "git", fs::perms::owner_all);
}

// Search paths that reach the project's own folder before the real git.
std::vector<std::string> paths_reaching_the_project(const std::string& inherited) {
  return {":" + inherited, ".:" + inherited, "./:" + inherited, inherited + ":", inherited + ":."};
}

TEST(GitInProject, StatusAndTheWorktreeScanRunTheRealGit) {
  WorktreeProject p;
  const fs::path marker = p.sandbox.root() / "marker";
  plant_fake_git(p.repo.path(), marker);
  p.repo.commit_all("um git no projeto");
  const std::string inherited = std::getenv("PATH");
  for (const auto& path : paths_reaching_the_project(inherited)) {
    p.sandbox.env().set("PATH", path);
    const GitOutput status = run_git(p.project, {"status", "--porcelain=v2", "--branch"});
    EXPECT_TRUE(status.ok()) << path;
    EXPECT_NE(status.out.find("# branch.head"), std::string::npos) << path << ": " << status.out;
    EXPECT_TRUE(run_git_with_timeout(p.project, {"rev-parse", "HEAD"}, 30).ok()) << path;
    EXPECT_TRUE(worktree_availability_check(p.project).available) << path;
  }
  // A worktree checks out the planted file too, and git runs inside it.
  const auto row = p.concluded();
  ASSERT_TRUE(fs::exists(fs::path(row.path) / "git"));
  p.sandbox.env().set("PATH", ":" + inherited);
  const auto listed = p.listed(row.id);
  EXPECT_EQ(listed["status"], "concluida") << listed.dump();
  EXPECT_FALSE(fs::exists(marker)) << "the project's git ran: " << read_file_text(marker);
}

TEST(GitInProject, GitInitInAFolderHoldingAGitRunsTheRealGit) {
  GitSandbox sandbox;
  const fs::path folder = sandbox.not_git();
  const fs::path marker = sandbox.root() / "marker";
  plant_fake_git(folder, marker);
  sandbox.env().set("PATH", std::string(".:") + std::getenv("PATH"));
  const auto made = init_git_repository(folder.string());
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_TRUE(fs::is_directory(folder / ".git"));
  EXPECT_FALSE(fs::exists(marker)) << "the folder's git ran: " << read_file_text(marker);
}

TEST(GitInProject, GitOnlyInRelativeFoldersIsNotFound) {
  GitSandbox sandbox;
  const GitRepo repo = sandbox.empty();
  const fs::path marker = sandbox.root() / "marker";
  plant_fake_git(repo.path(), marker);
  sandbox.env().set("PATH", ":.");
  try {
    run_git(repo.dir(), {"status"});
    ADD_FAILURE() << "git started";
  } catch (const GitError& e) {
    EXPECT_EQ(std::string(e.what()), "não foi possível executar `git status` em `" + repo.dir() +
                                         "`: git não encontrado em nenhuma pasta absoluta do PATH");
  }
  EXPECT_EQ(worktree_availability_check(repo.dir()).code, "git-ausente");
  EXPECT_FALSE(fs::exists(marker));
}

}  // namespace
}  // namespace korvane::testing
