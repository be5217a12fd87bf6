#pragma once
// SIGTERM, SIGINT and SIGHUP as requests to end the program in order. A handler takes them in
// whichever thread the system picks and wakes one thread of ours, which passes each request on.
// Nothing blocks them, so the programs that libraries start (the web view's helpers, the
// browser) get them as usual.

#include <functional>
#include <thread>

namespace korvane {

class TerminationSignals {
 public:
  // Installs the handler now: a signal that comes before the object below exists is kept and
  // passed on once it does. Call on the main thread before any other thread starts.
  static void catch_early();

  // Installs the handler (unless `catch_early` did) and starts the thread; `handler` runs on
  // that thread once per signal, also for those that came earlier. One object at a time.
  explicit TerminationSignals(std::function<void()> handler);
  // Stops the thread and gives the signals their earlier handling back.
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  std::function<void()> handler_;
  int signalled_fd_;
  int wake_fd_;
  std::thread thread_;
};

}  // namespace korvane
