/*
 * Writes a last report to the log file when the process dies, then passes the failure on.
 * Installation copies the log's path and line prefix into static memory and saves the earlier
 * handlers. A fatal signal or a terminate call then builds the report in a fixed buffer and
 * appends it with plain system calls. One shared flag lets only the first failure be reported, so
 * the SIGABRT that follows a reported terminate is just chained.
 */
#include "log/crash_handler.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <exception>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "log/app_log.h"
#include "log/log_format.h"

namespace korvane {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kSignalCount = std::size(kFatalSignals);

// Everything the report needs, copied at installation so that the handler allocates nothing.
struct CrashTarget {
  char path[4096] = {};
  // Kept ready-made because only the time stamp has to be worked out during a crash.
  char prefix_tail[64] = {};  // " [pid N] [origin]"
  bool ready = false;
};

CrashTarget target;
struct sigaction previous_actions[kSignalCount];
std::terminate_handler previous_terminate = nullptr;
std::atomic<bool> installed{false};
std::atomic<bool> reported{false};
// A stack overflow leaves no room on the normal stack, so the signal handler gets memory of its
// own.
alignas(16) char alternate_stack[64 * 1024];

// A fixed buffer that drops what does not fit.
struct Buffer {
  char data[8192];
  std::size_t size = 0;
  void put(std::string_view text) {
    // Cuts the text to the space left; once the 8192 bytes are full, further puts add nothing.
    const std::size_t n = std::min(text.size(), sizeof(data) - size);
    std::memcpy(data + size, text.data(), n);
    size += n;
  }
};

std::string_view signal_description(int signal) {
  switch (signal) {
    case SIGSEGV: return "sinal SIGSEGV (acesso inválido à memória)";
    case SIGBUS: return "sinal SIGBUS (erro de barramento)";
    case SIGFPE: return "sinal SIGFPE (erro aritmético)";
    case SIGILL: return "sinal SIGILL (instrução ilegal)";
    case SIGABRT: return "sinal SIGABRT (abortado)";
  }
  return "sinal fatal";
}

// Restores the previous action for `signal` and raises it again, or calls the previous
// function handler directly.
void chain_signal(int signal, siginfo_t* info, void* context) {
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    if (kFatalSignals[i] != signal) continue;
    const struct sigaction& old = previous_actions[i];
    if ((old.sa_flags & SA_SIGINFO) && old.sa_sigaction) {
      old.sa_sigaction(signal, info, context);
      return;
    }
    if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN) {
      old.sa_handler(signal);
      return;
    }
    // The previous action was the default or ignore, which cannot be called. The signal is blocked
    // while its handler runs, so the raised one arrives after the handler returns and meets the
    // restored action.
    sigaction(signal, &old, nullptr);
    raise(signal);
    return;
  }
}

void on_fatal_signal(int signal, siginfo_t* info, void* context) {
  if (!reported.exchange(true)) write_crash_report(signal_description(signal));
  chain_signal(signal, info, context);
}

void on_terminate() {
  if (!reported.exchange(true)) {
    std::string description = "std::terminate chamado";
    if (auto current = std::current_exception()) {
      try {
        std::rethrow_exception(current);
      } catch (const std::exception& e) {
        description += ": exceção não tratada:\n" + std::string(e.what());
      } catch (...) {
        description += ": exceção não tratada de tipo desconhecido";
      }
    }
    write_crash_report(description);
  }
  if (previous_terminate) previous_terminate();
  // A terminate handler must not return, so the process is aborted if the previous one does.
  std::abort();
}

void copy_target(const AppLog& log) {
  const std::string path = log.path.string();
  // A path that does not fit leaves `ready` false, and no report is written rather than one to a
  // cut path.
  if (path.size() >= sizeof(target.path)) return;
  std::memcpy(target.path, path.c_str(), path.size() + 1);
  const std::string tail = " [pid " + std::to_string(log.pid) + "] [" + std::string(launch_origin_name(log.origin)) + "]";
  // Copies at most 63 bytes into the zeroed array, so a cut prefix still ends in NUL.
  std::memcpy(target.prefix_tail, tail.c_str(), std::min(tail.size() + 1, sizeof(target.prefix_tail) - 1));
  target.ready = true;
}

}  // namespace

void write_crash_report(std::string_view description) {
  if (!target.ready) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  char stamp[kTimestampCapacity];
  const std::string_view stamp_text(stamp, write_log_timestamp(now.tv_sec < 0 ? 0 : now.tv_sec, stamp));
  Buffer text;
  std::string_view rest = description;
  bool first = true;
  while (true) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    text.put(stamp_text);
    text.put(target.prefix_tail);
    if (first) text.put(" pânico: ");
    else if (!line.empty()) text.put(" ");
    text.put(line);
    text.put("\n");
    first = false;
    // A final line feed starts no extra line: "a\nb\n" gives two lines, of which only the first
    // carries "pânico".
    if (end == std::string_view::npos || end + 1 == rest.size()) break;
    rest.remove_prefix(end + 1);
  }
  const int fd = open(target.path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  for (std::size_t done = 0; done < text.size;) {
    const ssize_t n = write(fd, text.data + done, text.size - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

void install_crash_handler() {
  if (installed.exchange(true)) return;
  // Without an installed log the handlers are still set, but they only chain.
  if (const AppLog* log = installed_app_log()) copy_target(*log);

  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof(alternate_stack);
  sigaltstack(&stack, nullptr);

  struct sigaction action {};
  action.sa_sigaction = on_fatal_signal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  // Each earlier action is saved at the signal's own index, where `chain_signal` looks it up.
  for (std::size_t i = 0; i < kSignalCount; ++i) sigaction(kFatalSignals[i], &action, &previous_actions[i]);
  previous_terminate = std::set_terminate(on_terminate);
}

}  // namespace korvane
