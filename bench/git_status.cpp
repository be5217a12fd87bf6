// Korvane's git readers against plain git on generated repositories, measured side by side:
// git_status on 50k files (clean, 1k modified, 5k untracked) against `git status
// --porcelain=v2 -z --untracked-files=all`, the parsing alone, git_status on a fresh clone of
// those 50k files (calls 2 to 6) against plain git on its own fresh clone, and git_log pages
// at skip 0, 1k and 10k against plain `git log`, then the first page again on a branch with an
// upstream. Prints the median of each and the ratios; targets: the fresh clone at most 1.1
// times git, the first log page (with and without an upstream) at most 1.3 times git.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench_figure.h"
#include "bench_median.h"
#include "git/index_refresh.h"
#include "git/log_reader.h"
#include "git/status_reader.h"
#include "platform/child_process.h"

namespace fs = std::filesystem;
using korvane::ChildProcess;
using korvane::ChildSpec;
using korvane::StdioMode;

namespace {

constexpr int kRuns = 7;

std::string git_checked(const fs::path& dir, std::vector<std::string> args) {
  auto run = korvane::run_captured({.program = "git", .args = std::move(args), .cwd = dir.string()});
  if (!run.status.success()) throw std::runtime_error("git failed: " + run.err);
  return run.out;
}

// A repository whose main has `files` files in its first commit and `commits` commits in all.
fs::path generate(const fs::path& dir, int files, int commits) {
  fs::create_directories(dir);
  git_checked(dir, {"init", "-q", "-b", "main"});
  std::ostringstream stream;
  for (int c = 0; c < commits; ++c) {
    const std::string message = "feat: commit " + std::to_string(c) + "\n";
    stream << "commit refs/heads/main\ncommitter Bench <bench@korvane.invalid> " << 1704110400 + c << " +0000\n"
           << "data " << message.size() << "\n" << message;
    for (int i = (c == 0 ? 0 : c % files); i < (c == 0 ? files : c % files + 1); ++i) {
      const std::string data = "linha " + std::to_string(i) + " " + std::to_string(c) + "\n";
      stream << "M 100644 inline d" << i % 500 << "/f" << i << ".txt\ndata " << data.size() << "\n" << data;
    }
    stream << "\n";
  }
  ChildProcess importer = ChildProcess::start({.program = "git", .args = {"fast-import", "--quiet"}, .cwd = dir.string(),
                                               .stdin_mode = StdioMode::Pipe, .stdout_mode = StdioMode::Null});
  const std::string data = stream.str();
  for (std::size_t done = 0; done < data.size();) {
    const ssize_t n = ::write(importer.stdin_fd(), data.data() + done, data.size() - done);
    if (n <= 0) throw std::runtime_error("fast-import stopped reading");
    done += static_cast<std::size_t>(n);
  }
  importer.close_stdin();
  if (!importer.wait().success()) throw std::runtime_error("fast-import failed");
  git_checked(dir, {"reset", "-q", "--hard", "main"});
  return dir;
}

double elapsed_ms(const std::function<void()>& action) {
  const auto start = std::chrono::steady_clock::now();
  action();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median_ms(const std::function<void()>& action) {
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) times.push_back(elapsed_ms(action));
  return bench::median(times);
}

struct Pair {
  double ours, theirs;
};

// The medians of `runs` runs of each side, taken in turn (ours, theirs, ours, ...), so that a
// burst of load on the shared machine slows both sides alike instead of one of them.
Pair paired_medians(int runs, const std::function<void()>& ours, const std::function<void()>& theirs) {
  std::vector<double> ours_times, theirs_times;
  for (int i = 0; i < runs; ++i) {
    ours_times.push_back(elapsed_ms(ours));
    theirs_times.push_back(elapsed_ms(theirs));
  }
  return {bench::median(ours_times), bench::median(theirs_times)};
}

std::string plain(const fs::path& dir, std::vector<std::string> args) {
  return korvane::run_captured({.program = "git", .args = std::move(args), .cwd = dir.string(), .env = {{"GIT_OPTIONAL_LOCKS", "0"}}}).out;
}

void compare(const std::string& name, double ours, double theirs) {
  std::printf("%-34s korvane %8.1f ms   git %8.1f ms   ratio %.2f\n", name.c_str(), ours, theirs, ours / theirs);
}

// Korvane writes back, in the background, an index that a slow status refreshed.
void settle_index_refresh() {
  if (!korvane::index_refresher().wait_until_settled(std::chrono::minutes(2)))
    throw std::runtime_error("the index refresh did not settle");
}

const std::vector<std::string> kStatusArgs = {"status", "--porcelain=v2", "-z", "--untracked-files=all"};

// Both sides read the same index: a first status lets Korvane write back an index whose
// entries a checkout left racily clean, before the two take turns.
void bench_status(const fs::path& dir, const std::string& scenario) {
  korvane::read_status(dir.string());
  settle_index_refresh();
  const Pair calls = paired_medians(kRuns, [&] { korvane::read_status(dir.string()); }, [&] { plain(dir, kStatusArgs); });
  compare("git_status " + scenario, calls.ours, calls.theirs);
  const std::string output = plain(dir, kStatusArgs);
  const double parse = median_ms([&] { korvane::parse_status(output); });
  std::printf("%-34s %8.2f ms (%zu bytes)\n", ("  parsing " + scenario).c_str(), parse, output.size());
}

// git_status on a fresh clone, whose index entries are racily clean, against plain git (which
// writes the index back on its first call) on a fresh clone of its own. Between the first call
// and the others Korvane's side waits as long as a user pauses between two refreshes; calls 2 to
// 6 of the two sides then take turns.
void bench_fresh_clone(const fs::path& origin, const fs::path& root) {
  const fs::path ours_dir = root / "clone-korvane";
  const fs::path theirs_dir = root / "clone-git";
  git_checked(root, {"clone", "-q", origin.string(), ours_dir.string()});
  git_checked(root, {"clone", "-q", origin.string(), theirs_dir.string()});
  const auto korvane_status = [&] { korvane::read_status(ours_dir.string()); };
  const auto user_git = [&] { korvane::run_captured({.program = "git", .args = kStatusArgs, .cwd = theirs_dir.string()}); };
  korvane_status();
  settle_index_refresh();
  user_git();
  const Pair calls = paired_medians(5, korvane_status, user_git);
  compare("git_status fresh clone, calls 2-6", calls.ours, calls.theirs);
  bench::print_figure("git_status.fresh_clone_calls_2_to_6", calls.ours / calls.theirs, "x", "<=", 1.1);
}

}  // namespace

int main() {
  char pattern[] = "/tmp/korvane-bench-XXXXXX";
  const fs::path root = mkdtemp(pattern);
  setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
  setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);

  const fs::path big = generate(root / "status", 50000, 1);
  bench_fresh_clone(big, root);
  bench_status(big, "clean");
  for (int i = 0; i < 1000; ++i) std::ofstream(big / ("d" + std::to_string(i % 500)) / ("f" + std::to_string(i) + ".txt")) << "mudado\n";
  bench_status(big, "1k modified");
  for (int i = 0; i < 5000; ++i) std::ofstream(big / ("d" + std::to_string(i % 500)) / ("novo" + std::to_string(i) + ".txt")) << "novo\n";
  bench_status(big, "1k modified, 5k untracked");

  const fs::path history = generate(root / "log", 200, 12000);
  const auto log_page = [&](int skip) {
    return paired_medians(kRuns, [&] { korvane::read_log(history.string(), 20, skip); },
                          [&] { plain(history, {"log", "-n", "20", "--skip=" + std::to_string(skip)}); });
  };
  for (int skip : {0, 1000, 10000}) {
    const Pair page = log_page(skip);
    compare("git_log skip " + std::to_string(skip), page.ours, page.theirs);
    if (skip == 0) bench::print_figure("git_log.first_page", page.ours / page.theirs, "x", "<=", 1.3);
  }
  // The branch gets an upstream five commits behind it: the page now also asks which commits
  // the upstream holds.
  git_checked(history, {"branch", "-q", "upstream", "main~5"});
  git_checked(history, {"branch", "-q", "--set-upstream-to=upstream"});
  const Pair page = log_page(0);
  compare("git_log skip 0, with upstream", page.ours, page.theirs);
  bench::print_figure("git_log.first_page_with_upstream", page.ours / page.theirs, "x", "<=", 1.3);
  fs::remove_all(root);
}
