// worktree_list over a project with 20 worktrees (one commit ahead and three changed files each)
// against the git commands it runs, spawned plainly one after another: `git worktree list
// --porcelain` once, then per worktree the base branch check, the count of commits ahead and
// the status. Prints the best of a few rounds of each and the ratio; the target is at most 1.3.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/child_process.h"
#include "sqlite_tool.h"
#include "store/open_store.h"
#include "worktree/worktree_create.h"
#include "worktree/worktree_executions.h"
#include "worktree/worktree_scan.h"
#include "bench_figure.h"

namespace {

using namespace korvane;
using namespace korvane::bench;
namespace fs = std::filesystem;

constexpr int kWorktrees = 20;
constexpr int kRounds = 5;

// Ends the process and so never returns, which is why callers use a result right after its check
// without another branch.
void fail(const std::string& text) {
  std::fprintf(stderr, "worktree_list: %s\n", text.c_str());
  std::exit(1);
}

// Runs git inside `dir` and returns its output untouched, trailing line feed included. Any
// unsuccessful exit ends the benchmark.
std::string git(const fs::path& dir, std::vector<std::string> args) {
  auto run = run_captured({.program = "git", .args = std::move(args), .cwd = dir.string()});
  if (!run.status.success()) fail("git falhou: " + run.err);
  return run.out;
}

// Creates missing parent folders and replaces existing content. The replacement is what turns a
// tracked file into a modified one further down.
void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

}  // namespace

int main() {
  std::signal(SIGPIPE, SIG_IGN);
  // The process id keeps two benchmarks running at the same time out of each other's folders.
  const fs::path root = fs::temp_directory_path() / ("korvane-bench-worktrees-" + std::to_string(getpid()));
  const fs::path project = root / "projeto";
  const fs::path data = root / "data";
  fs::create_directories(project);
  // The branch name is fixed here because the plain commands below refer to refs/heads/main,
  // whatever default the user's git has.
  git(project, {"init", "-q", "-b", "main"});
  git(project, {"config", "user.name", "Bench"});
  git(project, {"config", "user.email", "bench@korvane.invalid"});
  for (int i = 0; i < 50; ++i) write(project / "src" / ("f" + std::to_string(i) + ".txt"), "linha " + std::to_string(i) + "\n");
  git(project, {"add", "-A"});
  git(project, {"commit", "-q", "-m", "feat: início"});

  auto opened = open_store(data);
  if (!opened) fail(opened.error());
  Store& store = **opened;
  WorktreeExecutions executions;
  std::vector<std::pair<fs::path, std::string>> made;  // folder and branch
  for (int i = 0; i < kWorktrees; ++i) {
    auto created = worktree_create(store, executions, data, WorktreeRequest{project.string(), "session", "chat", std::nullopt},
                                   1760000000 + i);
    if (!created) fail(created.error());
    const fs::path folder = (*created)["path"].get<std::string>();
    // Only novo.txt is added and committed, which puts the branch exactly one commit ahead of
    // main. The three tracked files are overwritten after that commit and stay uncommitted, giving
    // the 1 and 3 that the timed scan checks for.
    write(folder / "novo.txt", "um commit à frente\n");
    git(folder, {"add", "novo.txt"});
    git(folder, {"commit", "-q", "-m", "feat: na cópia"});
    for (int f = 0; f < 3; ++f) write(folder / "src" / ("f" + std::to_string(f) + ".txt"), "mudado\n");
    made.emplace_back(folder, (*created)["branch"].get<std::string>());
  }

  std::size_t listed = 0;
  const auto [ours, plain] = best_ms_in_turns(
      kRounds,
      [&] {
        auto records = scan_worktrees(store, executions, data, project.string());
        if (!records) fail(records.error());
        listed = records->size();
        // Checking the counts in each round means a scan that returned wrong numbers ends the
        // benchmark instead of scoring a good time.
        for (const auto& record : *records)
          if (record["commitsAhead"] != 1 || record["dirtyFiles"] != 3) fail("contagens inesperadas: " + record.dump());
      },
      [&] {
        // One listing plus three commands for each worktree makes 1 + 20 * 3 = 61 git processes a
        // round.
        git(project, {"worktree", "list", "--porcelain"});
        for (const auto& [folder, branch] : made) {
          git(project, {"rev-parse", "--verify", "-q", "refs/heads/main"});
          // The two-dot range counts commits reachable from the branch but not from main, here
          // just the one that added novo.txt.
          git(project, {"rev-list", "--count", "--end-of-options", "refs/heads/main..refs/heads/" + branch});
          // Status has to run in the worktree's own folder, since it describes that working tree;
          // the two commands above only read refs and commits, which all worktrees of the project
          // share.
          git(folder, {"status", "--porcelain=v2", "-z", "--untracked-files=all"});
        }
      });
  std::printf("worktree_list: %zu worktrees, 1 commit ahead and 3 changed files each\n", listed);
  std::printf("  worktree_list %.1f ms, the same git commands in sequence %.1f ms; ratio %.2fx (target <= 1.3x)\n", ours, plain,
              ours / plain);
  ::bench::print_figure("worktree_list.against_plain_git", ours / plain, "x", "<=", 1.3);
  // Releases the store before its data folder is deleted. `store` refers to the released object,
  // so it must not be used past this point.
  opened->reset();
  fs::remove_all(root);
  return 0;
}
