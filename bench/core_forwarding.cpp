// Core lines forwarded to the event layer per second: the stand-in core floods 300-byte
// run.log lines; the core link reads and frames them, checks and reads each line once and routes
// its own text as `core://event`.
// Measured side by side with a no-op reader of the same pipe (it only counts line feeds), five
// runs of each, alternating, compared by their medians: one run of each swings with the
// scheduler by more than the margin. Targets: at least 50,000 lines/s, at most 2 times the
// no-op reader's time (what is left is the pipe itself).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/child_process.h"
#include "shell/app_handle.h"
#include "sidecar/core_process.h"
#include "sidecar/sidecar_state.h"
#include "bench_figure.h"
#include "bench_median.h"

namespace {

using namespace korvane;
using Clock = std::chrono::steady_clock;

constexpr long kLines = 200000;
constexpr int kBytes = 300;
constexpr int kRuns = 5;

// A window system that only counts the core events it is handed.
class CountingShell : public Shell {
 public:
  std::atomic<long> core_events{0};
  void emit(const EventTarget&, const std::string& name, const std::string&) override {
    if (name == "core://event") core_events.fetch_add(1);
  }
  void post_to_main(std::function<void()> task) override { task(); }
  bool window_exists(const std::string&) const override { return true; }
  std::vector<std::string> window_labels() const override { return {"main"}; }
  std::optional<std::string> build_window(const WindowRecord&) override { return std::nullopt; }
  void set_title(const std::string&, const std::string&) override {}
  void focus_window(const std::string&) override {}
  std::optional<std::string> destroy_window(const std::string&) override { return std::nullopt; }
  void quit(int) override {}
  void save_file_dialog(const SaveFileRequest&, std::function<void(SaveFileChoice)> done) override {
    done(SaveFileChoice::cancelled());
  }
};

std::string flood_request() {
  return "{\"type\":\"sim.flood\",\"count\":" + std::to_string(kLines) + ",\"bytes\":" + std::to_string(kBytes) +
         ",\"project\":\"/bench/project\"}\n";
}

double forwarded_seconds() {
  CountingShell shell;
  TaskRuntime runtime;
  AppHandle app(shell, runtime);
  auto state = std::make_shared<SidecarState>("/bench/harness", "/bench/data");
  app.states().add(state);
  if (auto error = spawn_core(app, state)) {
    std::fprintf(stderr, "core_forwarding: %s\n", error->c_str());
    std::exit(1);
  }
  while (shell.core_events.load() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));  // core.ready
  const long start_count = shell.core_events.load();
  const auto start = Clock::now();
  (void)write_core_line(*state, flood_request());
  while (shell.core_events.load() - start_count < kLines) std::this_thread::sleep_for(std::chrono::microseconds(200));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  shutdown_core(*state);
  runtime.wait_idle();
  return seconds;
}

double noop_reader_seconds() {
  ChildSpec spec;
  spec.program = default_core_executable();
  spec.stdin_mode = StdioMode::Pipe;
  spec.stderr_mode = StdioMode::Null;
  ChildProcess core = ChildProcess::start(spec);
  const std::string request = flood_request();
  const auto start = Clock::now();
  if (::write(core.stdin_fd(), request.data(), request.size()) != static_cast<ssize_t>(request.size())) std::exit(1);
  long lines = 0;
  char buffer[1 << 16];
  while (lines < kLines) {
    ssize_t got = ::read(core.stdout_fd(), buffer, sizeof buffer);
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; ++i) lines += buffer[i] == '\n';
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  core.kill_group(SIGKILL);
  core.wait();
  return seconds;
}

}  // namespace

int main() {
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<double> noop_runs;
  std::vector<double> forwarded_runs;
  for (int run = 0; run < kRuns; ++run) {
    noop_runs.push_back(noop_reader_seconds());
    forwarded_runs.push_back(forwarded_seconds());
  }
  const double noop = bench::median(noop_runs);
  const double forwarded = bench::median(forwarded_runs);
  const double rate = kLines / forwarded;
  const double ratio = forwarded / noop;
  std::printf("core_forwarding: %ld lines of %d bytes, medians of %d runs\n", kLines, kBytes, kRuns);
  std::printf("  no-op reader of the pipe: %.3f s (%.0f lines/s)\n", noop, kLines / noop);
  std::printf("  forwarded as core://event: %.3f s (%.0f lines/s)\n", forwarded, rate);
  std::printf("  ratio forwarded/no-op: %.2fx (target <= 2x); rate target >= 50000 lines/s: %s\n", ratio,
              rate >= 50000 ? "met" : "NOT met");
  bench::print_figure("core_forwarding.ratio_to_noop_reader", ratio, "x", "<=", 2);
  bench::print_figure("core_forwarding.rate", rate, "lines/s", ">=", 50000);
  return 0;
}
