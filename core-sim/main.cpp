// korvane-core, the stand-in core: reads JSON-line requests on standard input and answers on
// standard output the way the real core does, with simulated sessions and runs. Test controls:
//   KORVANE_CORE_LOG=<file>       every received line is appended to the file byte for byte,
//                                 and the environment, as one JSON object, to <file>.env
//   KORVANE_CORE_SCENARIO=<file>  replies that replace the defaults (see scenario.h)
//   `sim.*` messages on the input (see controls.h)
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "controls.h"
#include "platform/absolute_search_path.h"
#include "scenario.h"
#include "simulation.h"

extern char** environ;

namespace {

int open_log(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

void append(int fd, const std::string& bytes) {
  if (fd < 0) return;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

void log_environment(const std::string& log_path) {
  int fd = open_log(log_path + ".env");
  if (fd < 0) return;
  sim::Json env = sim::Json::object();
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    auto equals = text.find('=');
    if (equals != std::string::npos) env[text.substr(0, equals)] = text.substr(equals + 1);
  }
  append(fd, sim::Json{{"pid", static_cast<long long>(getpid())}, {"env", env}}.dump(-1, ' ', false, sim::Json::error_handler_t::replace) + "\n");
  ::close(fd);
}

void handle_line(const std::string& line, sim::Simulation& simulation, const sim::Scenario& scenario, sim::Scheduler& scheduler) {
  sim::Json message = sim::Json::parse(line, nullptr, false);
  if (message.is_discarded()) {
    sim::out().line(sim::Json{{"type", "error"}, {"context", "command"}, {"message", "linha inválida recebida pelo core"}});
    return;
  }
  if (sim::handle_control(message, simulation)) return;
  if (scenario.reply(message, scheduler)) return;
  simulation.handle(message);
}

}  // namespace

int main() {
  // Before any thread exists: the programs the core starts never come from a project folder.
  if (auto change = korvane::keep_absolute_search_path()) std::fprintf(stderr, "%s\n", change->c_str());
  std::signal(SIGPIPE, SIG_IGN);
  const char* log_path = std::getenv("KORVANE_CORE_LOG");
  int log_fd = -1;
  if (log_path && *log_path) {
    log_fd = open_log(log_path);
    log_environment(log_path);
  }
  auto* scheduler = new sim::Scheduler();  // lives until the process ends; never joined
  sim::Simulation simulation(*scheduler);
  const sim::Scenario scenario = sim::Scenario::from_environment();

  std::string pending;
  std::size_t scanned = 0;  // bytes of `pending` known to hold no line feed
  char chunk[65536];
  for (;;) {
    if (simulation.mode().stop_reading) {
      std::this_thread::sleep_for(std::chrono::hours(1));
      continue;
    }
    ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    pending.append(chunk, static_cast<std::size_t>(got));
    std::size_t start = 0;
    std::size_t end;
    while (!simulation.mode().stop_reading && (end = pending.find('\n', std::max(start, scanned))) != std::string::npos) {
      std::string line = pending.substr(start, end - start);
      start = end + 1;
      append(log_fd, line + "\n");
      handle_line(line, simulation, scenario, *scheduler);
    }
    pending.erase(0, start);
    scanned = pending.size();
  }
  _exit(0);
}
