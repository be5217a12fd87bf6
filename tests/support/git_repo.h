#pragma once
// The shared git repository builder. Repositories are made with the git program itself, never
// with the code under test, inside a sandbox that isolates git for the whole test:
// - a TempEnv (data, runtime and home folders), a global git configuration of its own
//   (GIT_CONFIG_GLOBAL, no system configuration), a fixed identity and TZ=UTC, so that the
//   code under test commits as "Korvane Teste" with git's default behaviour;
// - commits made by the builder carry fixed author and committer dates, one minute apart, so
//   that the same scenario always gives the same hashes;
// - Korvane's background index refresh is off while a sandbox lives: the fixture changes
//   repositories with git behind Korvane's back, and a refresh could take the index lock
//   under it (tests of the refresh set a policy of their own).
//
// Scenarios: empty, not_git, linked (a `.git` file), detached, history, dirty, merge_conflict,
// rebase_conflict, stash_stack, remote (bare origin and backup), big (git fast-import).

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "git/index_refresh.h"
#include "support/temp_env.h"

namespace korvane::testing {

namespace fs = std::filesystem;

// The outcome of one git run made by a fixture.
struct GitRun {
  int status = 0;
  std::string out;
  std::string err;
};

class GitSandbox;

// One repository folder (or a linked worktree, or a bare repository).
class GitRepo {
 public:
  GitRepo(GitSandbox& sandbox, fs::path path) : sandbox_(&sandbox), path_(std::move(path)) {}

  const fs::path& path() const { return path_; }
  std::string dir() const { return path_.string(); }

  // Runs git here; throws with git's output when it fails. Answers standard output, trimmed
  // of its final line feeds.
  std::string git(std::vector<std::string> args) const;
  // Runs git here and answers whatever happened.
  GitRun try_git(std::vector<std::string> args) const;

  // Files, relative to the repository, written and read as bytes.
  void write(const std::string& rel, const std::string& bytes) const;
  std::string read(const std::string& rel) const;
  bool exists(const std::string& rel) const;

  // Stages everything and commits with `message` (more paragraphs in `body`); answers the
  // full hash.
  std::string commit_all(const std::string& message, const std::string& body = "") const;
  std::string head() const;                        // full hash of HEAD
  std::string rev(const std::string& what) const;  // full hash of a revision
  std::string current_branch() const;              // empty on a detached HEAD
  std::vector<std::string> stash_hashes() const;   // newest first

 private:
  GitSandbox* sandbox_;
  fs::path path_;
};

class GitSandbox {
 public:
  GitSandbox();
  ~GitSandbox();
  GitSandbox(const GitSandbox&) = delete;
  GitSandbox& operator=(const GitSandbox&) = delete;

  const fs::path& root() const { return root_; }
  TempEnv& env() { return env_; }

  // Runs git in `dir` with the sandbox's fixed dates; the next run gets the next minute.
  GitRun run(const fs::path& dir, const std::vector<std::string>& args);

  // A fresh repository with no commit, branch main.
  GitRepo empty(const std::string& name = "empty");
  // A plain folder holding one file, no git.
  fs::path not_git(const std::string& name = "plain");
  // A linked worktree (its `.git` is a file) of a repository with one commit, on branch
  // `linked`.
  GitRepo linked(const std::string& name = "linked");
  // Two commits on main; HEAD detached at the first one.
  GitRepo detached(const std::string& name = "detached");
  // main: conventional subjects, a phase tag "(phase-1) ", Korvane-Phase/Card/Spec trailers
  // (two Card values on one commit), tags v0.1 (light) and v0.2 (annotated), a merge of branch
  // `feature`, and a rename of src/app.txt to src/main.txt as the newest commit.
  GitRepo history(const std::string& name = "history");
  // Every status code beside one another: M. (staged.txt), .M (unstaged.txt), MM (both.txt),
  // A. (added.txt), .D (deleted.txt), D. (removed.txt), R. (old.txt -> renamed.txt); tracked
  // and modified "com espaço.txt", "k[1].txt", "k1.txt", crlf.txt (CRLF), nonl.txt (no final
  // line feed), bin.dat (NUL bytes); untracked "novo dir/um arquivo.txt", "caf\xE9.txt" (not
  // UTF-8), link-in (a link to unstaged.txt) and link-out (a link to a file outside).
  GitRepo dirty(const std::string& name = "dirty");
  // main and branch `other` both changed conflict.txt; HEAD on main, nothing merged yet.
  GitRepo merge_conflict(const std::string& name = "merge");
  // A clone of origin whose main holds a commit that conflicts with origin/main (fetched).
  GitRepo rebase_conflict(const std::string& name = "rebase");
  // Two stashes: stash@{0} changes a.txt, stash@{1} changes b.txt; the tree is clean.
  GitRepo stash_stack(const std::string& name = "stash");
  // A clone "<name>" of bare origin (and a second bare remote "backup"), origin/HEAD set:
  // main in sync; `ahead` two commits ahead of origin/ahead; `behind` three behind
  // origin/behind; `diverged` one ahead and two behind; `gone` whose upstream was deleted on
  // origin (pruned); `local-only` without upstream. HEAD on main.
  GitRepo remote(const std::string& name = "remote");
  // The bare origin of `remote` (origin.git beside it).
  fs::path origin_of(const std::string& name = "remote") const { return root_ / (name + "-origin.git"); }
  // `files` files in the first commit, then `commits - 1` commits changing one file each,
  // imported with git fast-import and checked out.
  GitRepo big(const std::string& name, int files, int commits);

 private:
  GitRepo init(const std::string& name);
  TempEnv env_;
  fs::path root_;
  IndexRefreshPolicy saved_refresh_policy_;
  int clock_ = 0;
};

// The text of the git error that `action` throws, or "(no error)" when it throws none.
std::string git_error_of(const std::function<void()>& action);

}  // namespace korvane::testing
