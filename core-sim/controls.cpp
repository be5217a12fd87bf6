/*
 * Carries out test commands that make the process misbehave on request. handle_control picks the
 * action by the message's type and reports whether it consumed the message; the main loop offers
 * it to the scenario and the simulation only on false. An unknown `sim.` type is still consumed
 * and answered with an error. Output goes through the shared `out()`, whose lock lets a flood on
 * its own thread mix with other replies without splitting lines.
 */
#include "controls.h"

#include <csignal>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace sim {

namespace {

// Accepts names with or without the prefix, so "TERM" and "SIGTERM" are the same. Anything else,
// including an empty name, gives SIGKILL.
int signal_number(const std::string& name) {
  struct Named { const char* name; int number; };
  static const Named signals[] = {{"KILL", SIGKILL}, {"TERM", SIGTERM}, {"INT", SIGINT}, {"HUP", SIGHUP},
                                  {"SEGV", SIGSEGV}, {"ABRT", SIGABRT}, {"QUIT", SIGQUIT}};
  for (const auto& s : signals) {
    if (name == s.name || name == std::string("SIG") + s.name) return s.number;
  }
  return SIGKILL;
}

// Writes `count` run.log lines of about `bytes` bytes each, `per_second` lines a second when
// given (else as fast as the pipe takes them).
void flood(Json project, long long count, long long bytes, long long per_second) {
  Json line{{"type", "run.log"}};
  if (!project.is_null()) line["project"] = project;
  line["line"] = "";
  line["phase"] = nullptr;
  line["ts"] = iso_now();
  // Measured while "line" is still empty, plus one for the line feed. If that comes to 110, a
  // request for 300 bytes gets 190 x's, which need no escaping; a request below the overhead still
  // gets one.
  const long long overhead = static_cast<long long>(line.dump().size()) + 1;
  line["line"] = std::string(static_cast<std::size_t>(std::max(1LL, bytes - overhead)), 'x');
  std::string text = line.dump() + "\n";
  auto start = std::chrono::steady_clock::now();
  for (long long i = 0; i < count; ++i) {
    if (per_second > 0) {
      std::this_thread::sleep_until(start + std::chrono::microseconds(i * 1000000 / per_second));
    }
    out().raw(text);
  }
}

// Starts a child process in the stand-in's own process group, as an assistant tool would be,
// and tells its process id.
void start_child() {
  pid_t pid = fork();
  if (pid == 0) {
    execlp("sleep", "sleep", "3600", static_cast<char*>(nullptr));
    _exit(127);
  }
  out().line(Json{{"type", "sim.child"}, {"pid", static_cast<long long>(pid)}});
}

}  // namespace

bool handle_control(const Json& message, Simulation& simulation) {
  const std::string type = text_of(message, "type");
  if (type.rfind("sim.", 0) != 0) return false;
  if (type == "sim.emit") {
    out().line(message.value("line", Json()));
  } else if (type == "sim.raw") {
    out().raw(text_of(message, "text"));
  } else if (type == "sim.stderr") {
    out().chatter(text_of(message, "text"));
  } else if (type == "sim.flood") {
    Json project = message.value("project", Json());
    long long count = message.value("count", 0LL), bytes = message.value("bytes", 300LL);
    long long per_second = message.value("perSecond", 0LL);
    std::thread(flood, project, count, bytes, per_second).detach();
  } else if (type == "sim.exit") {
    _exit(message.value("code", 0));
  } else if (type == "sim.signal") {
    // Restores the default action first, so a signal the process ignores or handles still takes
    // effect.
    std::signal(signal_number(text_of(message, "signal")), SIG_DFL);
    kill(getpid(), signal_number(text_of(message, "signal")));
  } else if (type == "sim.mode") {
    simulation.set_mode(message);
  } else if (type == "sim.child") {
    start_child();
  } else {
    out().line(Json{{"type", "error"}, {"context", "command"}, {"message", "controle desconhecido: " + type}});
  }
  return true;
}

}  // namespace sim
