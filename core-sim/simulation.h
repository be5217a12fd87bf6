#pragma once
// The stand-in core's default behaviour: it answers every request of the protocol the way the
// real core would, simulating assistant sessions and runs with short delays. All state sits
// behind one mutex; the reader thread and the scheduler thread take it for each step.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "output.h"
#include "scheduler.h"

namespace sim {

// How the stand-in behaves now; changed at any moment by `sim.mode`.
struct Mode {
  bool ignore_cancel = false;
  bool stop_reading = false;
  int delay_ms = 10;
  // A phase whose tests fail on every attempt, ending the run "failed"; 0 for none.
  int fail_phase = 0;
  std::string plugin_block;  // "", "missing" or "outdated": a codex start is blocked until an install
};

// One step of a simulated session or run; answers false when the sequence pauses (it stored a
// continuation that resumes it, for example after the user's answer).
using Step = std::function<bool()>;
using Steps = std::shared_ptr<std::vector<Step>>;

struct PendingRequest {
  std::string request_id;
  std::string kind;  // "ask" or "permission"
  std::function<void()> resume;
};

struct SimSession {
  Json session_key;   // the request's `sessionId`, echoed exactly as received
  Json project;       // the request's `project`, echoed exactly as received
  std::string session_id;
  std::string command;
  std::string engine;
  std::string model;
  std::string started_at;
  std::uint64_t generation = 0;
  bool busy = false;
  int turns = 0;
  double cost = 0;
  std::deque<std::pair<Json, std::string>> queued;  // message id, text
  std::optional<PendingRequest> pending;
};

struct SimRun {
  Json project;
  std::string id;
  Json options;
  std::string doc;
  int phase_total = 3;
  long long started = 0;
  std::uint64_t generation = 0;
  Json last_state;
  // Per phase: `num`, `title`, `status`, `gates` (four state texts), `attempt`, `model`.
  Json phases = Json::array();
  int current = 0;
};

class Simulation {
 public:
  explicit Simulation(Scheduler& scheduler) : scheduler_(scheduler) {}

  // Answers one request of the protocol with the default behaviour.
  void handle(const Json& request);
  Mode mode();
  void set_mode(const Json& control);

 private:
  // replies.cpp
  void core_ready(const Json& request);
  void engines_status(const Json& request);
  void models_list(const Json& request);
  Json plugin_blocked(const Json& request) const;
  void project_stack(const Json& request);
  void init_status(const Json& request);
  void cancel_all();
  void unknown(const Json& request);

  // sessions.cpp
  void session_start(const Json& request);
  void session_send(const Json& request);
  void session_answer(const Json& request, const std::string& kind);
  void session_set_model(const Json& request);
  void session_queue_edit(const Json& request, bool remove);
  void session_stop(const Json& request, bool cancelled);
  void plugin_install(const Json& request);
  Steps command_steps(const std::string& key, const std::string& args);
  Steps turn_steps(const std::string& key, const std::string& text);
  void start_turn(const std::string& key, const std::string& text);
  void finish_session(const std::string& key, bool is_error);
  Json session_event(const SimSession& session, const char* type);
  std::function<bool()> session_alive(const std::string& key);
  // Emits a question or permission request and pauses `steps` after `index` until answered.
  // Adds a step that asks the user (a question or a permission) and pauses until answered.
  void push_pause(const Steps& steps, const std::string& key, const std::string& kind, std::function<void(Json&)> fill);
  void pause_for_user(const std::string& key, const std::string& kind, Json event, Steps steps, std::size_t index);
  SimSession* find_session(const Json& request);

  // runs.cpp
  void run_start(const Json& request);
  void run_cancel(const Json& request);
  void run_snapshot(const Json& request);
  Steps run_steps(const std::string& key);
  Json run_state(SimRun& run, const std::string& status, const std::string& activity);
  // Writes a `run.log` line and appends it to the project's developer log.
  void run_log(const SimRun& run, int phase, const std::string& line);
  void finish_run(const std::string& key, const std::string& status);
  // The state a run ended in: phases before the current one done, the current one done when the
  // run finished, else marked with the run's status.
  Json final_state(const SimRun& run, const std::string& status);

  // Plays steps one after another, `delay_ms` apart, while `alive` holds.
  void play(Steps steps, std::size_t index, std::function<bool()> alive);

  Scheduler& scheduler_;
  std::recursive_mutex mutex_;
  Mode mode_;
  std::map<std::string, SimSession> sessions_;  // by the dumped `sessionId`
  std::map<std::string, SimRun> runs_;          // by the dumped `project`
  // The last ended run of each project with its final state, so a snapshot asked for after
  // `run.finished` still finds what the run did.
  std::map<std::string, SimRun> ended_runs_;
  std::uint64_t next_generation_ = 1;
  std::uint64_t next_id_ = 1;
};

// The text field `key` of an object, or empty text.
std::string text_of(const Json& object, const char* key);
// The key by which a request's JSON value is kept: its compact text.
std::string key_of(const Json& value);
// Writes a file atomically (temporary file, rename), creating its folders.
bool write_file(const std::string& path, const std::string& content);

}  // namespace sim
