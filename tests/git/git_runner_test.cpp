/*
 * Checks how git gets started and how its failures are worded, then the checks made on a folder, a
 * branch name or a repository. Where a test must see arguments, environment or a child process, a
 * shell script placed first on PATH answers as git; elsewhere the real git runs in sandbox
 * repositories. PATH and the FAKE_ variables go through the sandbox's environment and must be set
 * before the run that reads them. Failures arrive as GitError, so the tests compare the text of
 * what() and call FAIL() when nothing was thrown.
 */
#include "git/git_runner.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "git/repo_guards.h"
#include "support/eventually.h"
#include "support/git_repo.h"

namespace korvane {
namespace {

using testing::GitSandbox;
namespace fs = std::filesystem;

// A stand-in `git` first on the search path: prints its arguments one a line, then the
// variables the runner sets and anything it could read from its input; with FAKE_SLEEP it
// starts a sleeping child (its pid written to FAKE_PIDFILE) and waits for it.
class FakeGit {
 public:
  explicit FakeGit(GitSandbox& sandbox) : bin_(sandbox.root() / "fake-bin") {
    fs::create_directories(bin_);
    std::ofstream script(bin_ / "git");
    // eval turns the name in `v` into `${GIT_PAGER-unset}`, so a variable that is not set prints
    // `unset`, while an empty one would print nothing after the `=`. `read` fails at end of input,
    // so a run without input prints no stdin line.
    script << "#!/bin/sh\n"
              "for a in \"$@\"; do echo \"arg:$a\"; done\n"
              "for v in GIT_OPTIONAL_LOCKS GIT_TERMINAL_PROMPT GIT_PAGER LC_ALL GIT_LITERAL_PATHSPECS; do\n"
              "  eval \"echo env:$v=\\${$v-unset}\"; done\n"
              "read line && echo stdin:$line\n"
              "[ -n \"$FAKE_SLEEP\" ] && { sleep \"$FAKE_SLEEP\" & echo \"$!\" > \"$FAKE_PIDFILE\"; wait; }\n"
              "exit 0\n";
    // Closed before the first run: part of the text may still be in the buffer, and Linux can
    // refuse to execute a file that is open for writing.
    script.close();
    fs::permissions(bin_ / "git", fs::perms::owner_all);
    // The system folders stay behind the fake one because the script calls `sleep`, which is a
    // program and not a part of sh.
    sandbox.env().set("PATH", bin_.string() + ":/usr/bin:/bin");
  }

 private:
  fs::path bin_;
};

TEST(GitRunner, PassesArgumentsAsTheyAreWithItsEnvironmentAndNoInput) {
  GitSandbox sandbox;
  FakeGit fake(sandbox);
  // `a b` would be split and `$(x)` and `*` expanded if a shell stood in between. The comparison
  // covers the whole output, so a stdin line would fail it too.
  const GitOutput local = run_git(sandbox.root().string(), {"log", "a b", "$(x)", "--", "*"});
  EXPECT_EQ(local.out,
            "arg:log\narg:a b\narg:$(x)\narg:--\narg:*\n"
            "env:GIT_OPTIONAL_LOCKS=0\nenv:GIT_TERMINAL_PROMPT=0\nenv:GIT_PAGER=cat\nenv:LC_ALL=C\n"
            "env:GIT_LITERAL_PATHSPECS=1\n");
  const GitOutput network = run_git_with_timeout(sandbox.root().string(), {"fetch"}, 60);
  EXPECT_NE(network.out.find("env:GIT_OPTIONAL_LOCKS=unset\nenv:GIT_TERMINAL_PROMPT=0\n"), std::string::npos)
      << network.out;
  // Without paths git keeps its pathspec magic (stash push --include-untracked relies on it).
  EXPECT_NE(run_git(sandbox.root().string(), {"stash", "push"}).out.find("env:GIT_LITERAL_PATHSPECS=unset\n"), std::string::npos);
}

TEST(GitRunner, FailureTextsNameTheRunAndCarryItsOutput) {
  GitSandbox sandbox;
  const std::string dir = sandbox.root().string();
  // Builds the output by hand, so the wording is checked without a run: both streams are trimmed,
  // empty ones dropped and the rest joined by a line feed, standard output first. `  saída \n` and
  // `\nerro\n` give `saída\nerro`.
  auto failure = [&](const std::string& out, const std::string& err, int code) {
    GitOutput output{out, err, static_cast<std::uint32_t>(code), 0};
    return exit_failure_text(git_label({"merge", "x"}), output);
  };
  EXPECT_EQ(failure("", "fatal: ruim\n", 128), "`git merge x` falhou (exit code: 128): fatal: ruim");
  EXPECT_EQ(failure("", "", 1), "`git merge x` falhou (exit code: 1): ");
  EXPECT_EQ(failure("  saída \n", "\nerro\n", 2), "`git merge x` falhou (exit code: 2): saída\nerro");
  EXPECT_EQ(failure("só saída\n", "", 1), "`git merge x` falhou (exit code: 1): só saída");
  EXPECT_EQ(exit_status_text(GitOutput{"", "", 0xC0000005u, 0}), "exit code: 0xc0000005");

  try {
    run_git_checked(dir, {"rev-parse", "--verify", "refs/heads/nada"});
    FAIL() << "no error";
  } catch (const GitError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("`git rev-parse --verify refs/heads/nada` falhou (exit code: 128): ", 0), 0u)
        << e.what();
  }
}

TEST(GitRunner, GitMissingFromTheSearchPathIsAStartFailure) {
  GitSandbox sandbox;
  sandbox.env().set("PATH", (sandbox.root() / "nothing-here").string());
  const std::string dir = sandbox.root().string();
  try {
    run_git(dir, {"status", "-z"});
    FAIL() << "git started";
  } catch (const GitError& e) {
    EXPECT_EQ(std::string(e.what()), "não foi possível executar `git status -z` em `" + dir +
                                         "`: git não encontrado em nenhuma pasta absoluta do PATH");
  }
  EXPECT_THROW(run_git_with_timeout(dir, {"fetch"}, 5), GitError);
}

TEST(GitRunner, TimeLimitKillsGitAndWhatItStarted) {
  GitSandbox sandbox;
  FakeGit fake(sandbox);
  const fs::path pidfile = sandbox.root() / "child.pid";
  sandbox.env().set("FAKE_SLEEP", "300");
  sandbox.env().set("FAKE_PIDFILE", pidfile.string());
  try {
    run_git_with_timeout(sandbox.root().string(), {"push", "origin"}, 1);
    FAIL() << "no time-out";
  } catch (const GitError& e) {
    EXPECT_EQ(std::string(e.what()), "`git push origin` excedeu o tempo limite (1 s) e foi encerrado");
  }
  std::ifstream in(pidfile);
  pid_t helper = 0;
  ASSERT_TRUE(in >> helper);
  // The kill takes effect a little later, hence the wait; 20 s is far from the child's 300, so the
  // check cannot pass because the child ended on its own. A missing stat file means gone, and so
  // does a zombie: in `812 (sleep) Z 1` the state is two characters after the last `)`.
  const bool gone = testing::eventually(
      [helper] {
        std::ifstream stat("/proc/" + std::to_string(helper) + "/stat");
        std::string text;
        return !std::getline(stat, text) || text.substr(text.rfind(')') + 2, 1) == "Z";
      },
      std::chrono::seconds(20));
  EXPECT_TRUE(gone) << "a process started by git survived the time-out";
}

TEST(RepoGuards, RequireGitRepo) {
  GitSandbox sandbox;
  const auto plain = sandbox.not_git();
  const auto linked = sandbox.linked();
  const auto repo = sandbox.empty();
  const std::string missing = (sandbox.root() / "nao-existe").string();
  try {
    require_git_repo(missing);
    FAIL();
  } catch (const GitError& e) {
    EXPECT_EQ(std::string(e.what()), "pasta `" + missing + "` não existe");
  }
  try {
    require_git_repo(plain.string());
    FAIL();
  } catch (const GitError& e) {
    EXPECT_EQ(std::string(e.what()), "sem-git");
  }
  // The premise of the checks below: `.git` is a file here, as in a linked worktree, so a guard
  // that accepted folders alone would refuse it.
  ASSERT_TRUE(fs::is_regular_file(linked.path() / ".git"));
  EXPECT_NO_THROW(require_git_repo(linked.dir()));
  EXPECT_NO_THROW(require_git_repo(repo.dir()));
  EXPECT_TRUE(has_git(linked.dir()));
  EXPECT_FALSE(has_git(plain.string()));
  EXPECT_FALSE(has_git(missing));
}

TEST(RepoGuards, ValidateBranchName) {
  struct Case {
    std::string input, expected;  // expected: the valid name, or the error text
  };
  const std::vector<Case> cases = {
      {"  feature/x \t", "feature/x"},
      {" \u00a0 ", "nome de branch vazio"},
      {"-f", "branch `-f` inválido: nome não pode começar por `-`"},
      {"a b", "branch `a b` inválido: nome não pode conter espaço"},
      {"a\u3000b", "branch `a\u3000b` inválido: nome não pode conter espaço"},
      {"a..b", "branch `a..b` inválido: nome não pode conter `..`"},
      {"a^b:c", "branch `a^b:c` inválido: nome não pode conter `^`"},
      {"x~1", "branch `x~1` inválido: nome não pode conter `~`"},
      {"k[1]", "branch `k[1]` inválido: nome não pode conter `[`"},
      {"a\\b", "branch `a\\b` inválido: nome não pode conter `\\`"},
  };
  // A valid name and an error text land in the same string, so one comparison serves both. `a^b:c`
  // holds two forbidden characters and the text names the first.
  for (const auto& c : cases) {
    std::string got;
    try {
      got = validate_branch_name(c.input);
    } catch (const GitError& e) {
      got = e.what();
    }
    EXPECT_EQ(got, c.expected) << "input: " << c.input;
  }
}

TEST(RepoGuards, ProbesAnswerFromTheRepository) {
  GitSandbox sandbox;
  auto empty = sandbox.empty();
  EXPECT_FALSE(has_commit(empty.dir()));
  EXPECT_THROW(head_short(empty.dir()), GitError);

  auto repo = sandbox.merge_conflict();
  EXPECT_TRUE(has_commit(repo.dir()));
  EXPECT_EQ(head_short(repo.dir()), repo.git({"rev-parse", "--short", "HEAD"}));
  EXPECT_TRUE(branch_exists(repo.dir(), "other"));
  EXPECT_FALSE(branch_exists(repo.dir(), "nada"));
  EXPECT_TRUE(check_ref_format_branch(repo.dir(), "feature/x"));
  EXPECT_FALSE(check_ref_format_branch(repo.dir(), "a..b"));
  EXPECT_FALSE(check_ref_format_branch(repo.dir(), "-x"));
  EXPECT_FALSE(check_ref_format_branch(repo.dir(), "a b"));
  EXPECT_FALSE(merge_head_exists(repo.dir()));
  // A merge that succeeded would leave no MERGE_HEAD, so the next check needs the conflict.
  EXPECT_NE(repo.try_git({"merge", "other"}).status, 0);
  EXPECT_TRUE(merge_head_exists(repo.dir()));
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

TEST(GitRunner, ALeftoverIndexLockGetsItsOwnMessageAndStays) {
  testing::GitSandbox sandbox;
  auto repo = sandbox.dirty();
  // The stream is a temporary, closed at the end of the line. What stays is an empty lock file,
  // which makes `git add` stop because it must write the index.
  std::ofstream(repo.path() / ".git" / "index.lock") << "";
  try {
    run_git_checked(repo.dir(), {"add", "--", "unstaged.txt"});
    FAIL() << "git ignored the lock";
  } catch (const GitError& e) {
    const std::string text = e.what();
    EXPECT_EQ(text.rfind("repositório bloqueado: o arquivo `.git/index.lock` existe", 0), 0u) << text;
    EXPECT_NE(text.find("`git add -- unstaged.txt` falhou (exit code: 128): "), std::string::npos) << text;
  }
  // The lock may belong to a git still at work, so the failed run must leave it in place.
  EXPECT_TRUE(std::filesystem::exists(repo.path() / ".git" / "index.lock"));
}

}  // namespace
}  // namespace korvane
