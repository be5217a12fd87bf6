// Terminal throughput: `cat` of a 100 MB file through a terminal into the event layer (reader
// thread, UTF-8 chunking, JSON events), against a bare forkpty read loop on the same file, in
// turns, the median of five runs of each. Prints MB/s, events/s and the ratio (target: at least 50%).
// The median, not the best: the bare loop now and then runs twice as fast as usual, when the
// scheduler happens to keep `cat` and the loop together, and the best run would be that one.

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "pty/open_terminal.h"
#include "pty/pty_registry.h"
#include "pty/terminal.h"
#include "shell/app_handle.h"
#include "bench_figure.h"
#include "bench_median.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kFileBytes = 100u * 1000 * 1000;
constexpr int kRounds = 5;

// A window system that only counts what reaches the window.
class CountingShell : public korvane::Shell {
 public:
  void emit(const korvane::EventTarget&, const std::string& name, const std::string& payload) override {
    std::lock_guard lock(mutex_);
    if (name.rfind("pty://exit/", 0) == 0) {
      exited_ = true;
      done_.notify_all();
      return;
    }
    ++events_;
    payload_bytes_ += payload.size();
  }
  void post_to_main(std::function<void()> task) override { task(); }
  bool window_exists(const std::string&) const override { return true; }
  std::vector<std::string> window_labels() const override { return {"main"}; }
  std::optional<std::string> build_window(const korvane::WindowRecord&) override { return std::nullopt; }
  void set_title(const std::string&, const std::string&) override {}
  void focus_window(const std::string&) override {}
  std::optional<std::string> destroy_window(const std::string&) override { return std::nullopt; }
  void save_file_dialog(const korvane::SaveFileRequest&, std::function<void(korvane::SaveFileChoice)> done) override {
    done(korvane::SaveFileChoice::cancelled());
  }
  void quit(int) override {}

  void wait_exit() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return exited_; });
  }
  std::size_t events() const { return events_; }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool exited_ = false;
  std::size_t events_ = 0;
  std::size_t payload_bytes_ = 0;
};

// Lines of printable ASCII with some two-byte characters, as a build log would have.
void write_input(const std::string& path) {
  std::mt19937 random(7);
  std::ofstream out(path, std::ios::binary);
  std::string line;
  for (std::size_t written = 0; written < kFileBytes; written += line.size()) {
    line.clear();
    const int length = 40 + static_cast<int>(random() % 80);
    for (int i = 0; i < length; ++i) line += (random() % 50 == 0) ? "é" : std::string(1, char('a' + random() % 26));
    line += '\n';
    out << line;
  }
}

struct Run {
  double seconds;
  std::size_t bytes;
  std::size_t events;
};

// The floor: forkpty, exec cat, read 8 KB at a time until the output ends.
Run bare_forkpty(const std::string& file) {
  const auto start = Clock::now();
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    execl("/bin/cat", "cat", file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::size_t bytes = 0, reads = 0;
  char buffer[8192];
  for (;;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) {
      bytes += static_cast<std::size_t>(n);
      ++reads;
    } else if (!(n < 0 && errno == EINTR)) {
      break;
    }
  }
  waitpid(pid, nullptr, 0);
  close(master);
  return {std::chrono::duration<double>(Clock::now() - start).count(), bytes, reads};
}

Run through_terminal(const std::string& file, const std::string& folder) {
  CountingShell shell;
  korvane::TaskRuntime runtime(2);
  korvane::AppHandle app(shell, runtime);
  auto registry = std::make_shared<korvane::PtyRegistry>();
  korvane::PtyOpenOptions options;
  options.cwd = folder;
  options.cmd = "exec cat '" + file + "'";
  const auto start = Clock::now();
  auto opened = korvane::open_terminal(app, *registry, "main", options, "/usr/bin:/bin");
  if (auto* error = std::get_if<std::string>(&opened)) {
    std::fprintf(stderr, "pty_open: %s\n", error->c_str());
    std::exit(1);
  }
  registry->find(std::get<std::uint64_t>(opened))->events().release();
  shell.wait_exit();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return {seconds, fs::file_size(file), shell.events()};
}

void report(const char* name, const Run& run) {
  std::printf("%-22s %8.1f MB/s %10.0f events/s  (%.2f s, %zu events)\n", name, run.bytes / run.seconds / 1e6,
              run.events / run.seconds, run.seconds, run.events);
}

}  // namespace

int main() {
  setenv("SHELL", "/bin/sh", 1);
  std::string pattern = (fs::temp_directory_path() / "korvane-bench-XXXXXX").string();
  const std::string folder = mkdtemp(pattern.data());
  const std::string file = folder + "/input.txt";
  write_input(file);

  // Both sides take turns, so that a busy moment of the machine does not fall on one side only.
  std::vector<Run> bare_runs, our_runs;
  for (int round = 0; round < kRounds; ++round) {
    bare_runs.push_back(bare_forkpty(file));
    our_runs.push_back(through_terminal(file, folder));
  }
  const auto by_time = [](const Run& a, const Run& b) { return a.seconds < b.seconds; };
  const Run bare = bench::median(bare_runs, by_time);
  const Run ours = bench::median(our_runs, by_time);
  report("bare forkpty loop", bare);
  report("pty_open into events", ours);
  const double percent = 100.0 * bare.seconds / ours.seconds;
  std::printf("throughput ratio (terminal / bare): %.0f%% (target: at least 50%%)\n", percent);
  bench::print_figure("pty_throughput.terminal_to_bare", percent, "%", ">=", 50);
  fs::remove_all(folder);
  return 0;
}
