// Start-up and memory of the desktop program against a bare GTK + WebKitGTK window of the same
// size showing a one-line page (`bare-window`, built beside this benchmark): the time from
// spawning `korvane open <folder>` to the page's first line in the app log, against the time
// from spawning the bare window to its page's load-finished; then, 3 s later, the proportional
// set size (PSS) of each program together with every process below it. One warm-up run of each,
// then nine of each, alternating (a start varies by up to a tenth from one run to the next, on
// both sides); prints the medians and the ratios. Targets: at most 1.1x in time and 1.15x in
// memory. Needs a display: `make bench` runs it under Xvfb.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_process.h"
#include "bench_figure.h"
#include "bench_median.h"

namespace {

namespace fs = std::filesystem;
using korvane::ChildProcess;
using korvane::ChildSpec;
using korvane::StdioMode;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRuns = 9;
constexpr auto kSettle = 3s;       // from the first paint to the memory reading
constexpr auto kStartLimit = 60s;  // a start that takes longer has failed

struct Sample {
  double ms = 0;
  double pss_mib = 0;
  std::string parts;  // each process's name and PSS, where the memory goes
};

[[noreturn]] void fail(const std::string& text) {
  std::fprintf(stderr, "startup: %s\n", text.c_str());
  std::exit(1);
}

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The parent of every process on the system, read from /proc.
std::vector<std::pair<pid_t, pid_t>> parent_links() {
  std::vector<std::pair<pid_t, pid_t>> links;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    const std::string stat = read_text(entry.path() / "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    links.emplace_back(std::stoi(name), parent);
  }
  return links;
}

// `root` and every live process below it.
std::vector<pid_t> process_tree(pid_t root) {
  const auto links = parent_links();
  std::vector<pid_t> tree{root};
  for (std::size_t at = 0; at < tree.size(); ++at)
    for (const auto& [pid, parent] : links)
      if (parent == tree[at]) tree.push_back(pid);
  return tree;
}

// The summed PSS of the processes, in MiB, and each process's share.
double pss_mib(const std::vector<pid_t>& processes, std::string& parts) {
  double total = 0;
  for (pid_t pid : processes) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::istringstream rollup(read_text(proc + "/smaps_rollup"));
    for (std::string line; std::getline(rollup, line);) {
      if (!line.starts_with("Pss:")) continue;
      const double mib = std::stod(line.substr(4)) / 1024;
      std::string name = read_text(proc + "/comm");
      if (!name.empty() && name.back() == '\n') name.pop_back();
      char share[128];
      std::snprintf(share, sizeof share, "%s%s %.1f", parts.empty() ? "" : ", ", name.c_str(), mib);
      parts += share;
      total += mib;
    }
  }
  return total;
}

bool alive(pid_t pid) {
  const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] != 'Z' && stat[close + 2] != 'X';
}

// Waits until `ready` holds; false when the limit passes first.
bool wait_until(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!ready()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Reads the program's memory after the settling time, then ends it the way a user's session
// would (SIGTERM) and waits until none of its processes is left.
Sample settle_and_stop(ChildProcess& child, double ms) {
  std::this_thread::sleep_for(kSettle);
  const auto tree = process_tree(child.pid());
  Sample sample{ms, 0, ""};
  sample.pss_mib = pss_mib(tree, sample.parts);
  ::kill(child.pid(), SIGTERM);
  const bool ended = wait_until([&] { return child.try_wait().has_value(); }, 30s);
  if (!ended) child.kill_group(SIGKILL);
  child.wait();
  for (pid_t pid : tree)
    if (!wait_until([&] { return !alive(pid); }, 10s)) ::kill(pid, SIGKILL);
  return sample;
}

Sample run_korvane(const fs::path& program, const fs::path& folder, const fs::path& log) {
  fs::remove(log);
  const auto start = Clock::now();
  ChildProcess child = ChildProcess::start({.program = program.string(), .args = {"open", folder.string()},
                                            .stdin_mode = StdioMode::Null, .stdout_mode = StdioMode::Null,
                                            .stderr_mode = StdioMode::Null});
  const bool painted = wait_until([&] { return read_text(log).find("[ui] ") != std::string::npos; }, kStartLimit);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (!painted) fail("korvane did not log its page's start; the log holds:\n" + read_text(log));
  return settle_and_stop(child, ms);
}

Sample run_bare(const fs::path& program) {
  const auto start = Clock::now();
  ChildProcess child = ChildProcess::start({.program = program.string(), .stdin_mode = StdioMode::Null,
                                            .stdout_mode = StdioMode::Pipe, .stderr_mode = StdioMode::Null});
  std::string out;
  const auto deadline = start + kStartLimit;
  while (out.find("loaded\n") == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd fd{child.stdout_fd(), POLLIN, 0};
    if (left <= 0 || ::poll(&fd, 1, static_cast<int>(left)) <= 0) fail("the bare window did not finish loading");
    char buffer[256];
    const ssize_t got = ::read(child.stdout_fd(), buffer, sizeof buffer);
    if (got <= 0) fail("the bare window ended before its page loaded");
    out.append(buffer, static_cast<std::size_t>(got));
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return settle_and_stop(child, ms);
}

void set_env(const std::string& name, const fs::path& value) { ::setenv(name.c_str(), value.c_str(), 1); }

}  // namespace

int main() {
  if (std::getenv("DISPLAY") == nullptr) fail("needs a display (make bench runs it under Xvfb)");
  std::signal(SIGPIPE, SIG_IGN);
  const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
  const fs::path korvane = here / "korvane", bare = here / "bare-window";
  for (const auto& program : {korvane, bare})
    if (!fs::exists(program)) fail(program.string() + " is missing: build it first");

  // Both programs share one isolated home, data and runtime folder, so caches warmed by the
  // first run serve every later one.
  std::string pattern = (fs::temp_directory_path() / "korvane-bench-startup-XXXXXX").string();
  const fs::path root = fs::canonical(::mkdtemp(pattern.data()));
  for (const char* dir : {"data", "run", "home", "harness", "projeto"}) fs::create_directories(root / dir);
  fs::permissions(root / "run", fs::perms::owner_all);
  std::ofstream(root / "projeto" / "README.md") << "# Projeto\n";
  set_env("KORVANE_DATA_DIR", root / "data");
  set_env("XDG_RUNTIME_DIR", root / "run");
  set_env("HOME", root / "home");
  set_env("KORVANE_HARNESS_ROOT", root / "harness");
  ::unsetenv("KORVANE_GUI_DETACHED");
  const fs::path log = root / "data" / "logs" / "app.log";
  const fs::path folder = root / "projeto";

  run_korvane(korvane, folder, log);
  run_bare(bare);
  std::vector<double> ours_ms, bare_ms, ours_pss, bare_pss;
  for (int round = 0; round < kRuns; ++round) {
    const bool korvane_first = round % 2 == 0;
    Sample ours, theirs;
    if (korvane_first) ours = run_korvane(korvane, folder, log);
    theirs = run_bare(bare);
    if (!korvane_first) ours = run_korvane(korvane, folder, log);
    std::printf("  run %d: korvane %.0f ms %.1f MiB (%s); bare window %.0f ms %.1f MiB (%s)\n", round + 1, ours.ms,
                ours.pss_mib, ours.parts.c_str(), theirs.ms, theirs.pss_mib, theirs.parts.c_str());
    ours_ms.push_back(ours.ms);
    bare_ms.push_back(theirs.ms);
    ours_pss.push_back(ours.pss_mib);
    bare_pss.push_back(theirs.pss_mib);
  }
  const double time_ratio = bench::median(ours_ms) / bench::median(bare_ms);
  const double memory_ratio = bench::median(ours_pss) / bench::median(bare_pss);
  std::printf("start-up to first page line: korvane %.0f ms, bare window %.0f ms; ratio %.2fx (target <= 1.1x)\n",
              bench::median(ours_ms), bench::median(bare_ms), time_ratio);
  std::printf("PSS 3 s later, all processes: korvane %.1f MiB, bare window %.1f MiB; ratio %.2fx (target <= 1.15x)\n",
              bench::median(ours_pss), bench::median(bare_pss), memory_ratio);
  bench::print_figure("startup.time_to_first_page_line", time_ratio, "x", "<=", 1.1);
  bench::print_figure("startup.pss", memory_ratio, "x", "<=", 1.15);
  fs::remove_all(root);
  return 0;
}
