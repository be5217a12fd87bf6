// Simulated runs: phases read from the phases document (a run without one is blocked), four gates per phase (the tests gate of
// the second phase fails once and is retried; `failPhase` makes a phase fail for good), log lines
// in the runner's wording mirrored to `.phases/logs/developer.log`, cancel and snapshot.
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <unistd.h>

#include "simulation.h"

namespace sim {

namespace fs = std::filesystem;

namespace {

// The gates array built in run_start has exactly this many entries and run_steps indexes it by
// gate number, so the two must change together.
constexpr int kGates = 4;
// The gate that fails on its first attempt in the second phase (or the only one): the tests.
constexpr int kRetriedGate = 2;

// The phase titles of a document's "## Phase N: title" headings; three untitled phases when
// the document has none.
std::vector<std::string> phase_titles(const fs::path& document) {
  // A document that cannot be opened skips the loop and ends with the three default titles, just
  // like one without headings. At most 20 titles are taken.
  std::vector<std::string> titles;
  std::ifstream file(document);
  static const std::regex heading(R"(^##[ \t]+Phase[ \t]+\d+:[ \t]*(.*)$)");
  std::string line;
  while (file && std::getline(file, line) && titles.size() < 20) {
    std::smatch match;
    if (std::regex_match(line, match, heading)) titles.push_back(match[1].str());
  }
  if (titles.empty()) titles = {"Fase 1", "Fase 2", "Fase 3"};
  return titles;
}

std::string clock_now() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buffer[16];
  std::strftime(buffer, sizeof buffer, "%H:%M:%S", &utc);
  return buffer;
}

// Phase numbers start at 1 and the vector at 0, so phase 1 is element 0. A number below 1 or above
// phase_total indexes outside the vector; callers check that first.
Json& phase_at(SimRun& run, int num) { return run.phases[static_cast<std::size_t>(num - 1)]; }

}  // namespace

// Builds the complete state event from the run's current fields and also stores it in
// run.last_state. finish_run and run_snapshot read that stored copy, so a change to a phase
// becomes visible to them only after the next call here. Callers therefore change the phase first
// and call this second.
Json Simulation::run_state(SimRun& run, const std::string& status, const std::string& activity) {
  Json tasks = Json::array();
  for (const Json& phase : run.phases) {
    const std::string phase_status = phase["status"];
    tasks.push_back(Json{{"phase", phase["num"]}, {"index", 1}, {"title", "Tarefa da " + phase["title"].get<std::string>()},
                         {"status", phase_status == "done" ? "done" : (phase_status == "running" ? "running" : "pending")},
                         {"model", phase["model"]}});
  }
  const int phase = run.current;
  // The cycle shown is the current phase's attempt. The check keeps phase_at from being asked for
  // a phase below 1 when none has begun.
  const int cycle = phase >= 1 ? phase_at(run, phase).value("attempt", 1) : 1;
  Json meta{{"status", status},
            {"phase_cur", std::to_string(phase)},
            {"phase_total", std::to_string(run.phase_total)},
            {"cycle", std::to_string(cycle)},
            {"cycle_max", std::to_string(run.options.value("maxCycles", 3))},
            {"activity", activity},
            {"started", std::to_string(run.started)},
            {"input", run.doc},
            {"pid", std::to_string(getpid())},
            {"run", run.id}};
  // Token and cost totals are made up from the phase number: in phase 2 they are 2000 and 0.1.
  Json state{{"type", "run.state"},
             {"project", run.project},
             {"run", Json{{"meta", meta}, {"phases", run.phases}}},
             {"merged", Json{{"phases", run.phases}, {"tasks", tasks}, {"tokensTotal", 1000 * phase}, {"costTotal", 0.05 * phase}, {"waiting", false}}},
             {"live", Json{{"phase", phase >= 1 ? Json(phase) : Json()}, {"activity", activity}, {"model", run.options.value("model", Json("sim-default"))}}},
             {"ts", iso_now()}};
  run.last_state = state;
  return state;
}

// Sends the line as an event first, then appends it to the project's log file. Without a project
// path only the event is sent, and a folder that cannot be created leaves the event unaffected.
void Simulation::run_log(const SimRun& run, int phase, const std::string& line) {
  out().line(Json{{"type", "run.log"}, {"project", run.project}, {"line", line}, {"phase", phase}, {"ts", iso_now()}});
  if (!run.project.is_string()) return;
  const fs::path folder = fs::path(run.project.get<std::string>()) / ".phases" / "logs";
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  std::ofstream(folder / "developer.log", std::ios::app) << "[" << clock_now() << "] " << line << "\n";
}

void Simulation::run_start(const Json& request) {
  const std::string key = key_of(request.value("project", Json()));
  // One active run per project key. finish_run erases the entry, and from then on the project can
  // start another run.
  if (runs_.count(key)) {
    out().line(Json{{"type", "run.blocked"}, {"project", request.value("project", Json())}, {"reason", "já existe um run ativo neste projeto"}});
    return;
  }
  SimRun run;
  run.project = request.value("project", Json());
  run.options = request.value("options", Json::object());
  if (!run.options.is_object()) run.options = Json::object();
  run.doc = text_of(run.options, "doc").empty() ? ".spec/init/project-phases.md" : text_of(run.options, "doc");
  fs::path document = run.doc;
  // A relative document is looked up inside the project; an absolute path is used as it stands.
  // run.doc keeps the text as requested, which is what the events report.
  if (document.is_relative() && run.project.is_string()) document = fs::path(run.project.get<std::string>()) / document;
  // A run builds the phases of its document: without one there is nothing to build, and the run
  // is refused before it starts rather than reported as built.
  std::error_code unreadable;
  if (!fs::is_regular_file(document, unreadable)) {
    out().line(Json{{"type", "run.blocked"}, {"project", run.project}, {"reason", "o documento de fases " + run.doc + " não existe"}});
    return;
  }
  const auto titles = phase_titles(document);
  run.phase_total = static_cast<int>(titles.size());
  const Json model = run.options.value("model", Json("sim-default"));
  for (std::size_t i = 0; i < titles.size(); ++i) {
    run.phases.push_back(Json{{"num", static_cast<int>(i) + 1}, {"title", titles[i]}, {"status", "pending"},
                              {"gates", Json::array({"pending", "pending", "pending", "pending"})}, {"attempt", 1}, {"model", model}});
  }
  run.id = "sim-run-" + std::to_string(next_id_++);
  run.started = unix_now();
  // The generation tells this run apart from a later one started under the same project key.
  run.generation = next_generation_++;
  // The run has to be in the table before run_steps is called, because that looks it up with at(),
  // which throws on an absent key.
  runs_[key] = run;
  out().line(Json{{"type", "run.started"}, {"project", run.project}, {"run", run.id}, {"startedAt", iso_now()},
                  {"options", run.options}, {"scriptSha256", std::string(64, '0')},
                  {"argv", Json::array({"korvane-run", "--doc", run.doc})}});
  auto generation = run.generation;
  // The predicate holds while the entry under this key is still this very run. After a cancel the
  // entry is gone, and after a restart it carries another generation, so steps left over from the
  // old run cannot act on the new one.
  play(run_steps(key), 0, [this, key, generation] {
    auto found = runs_.find(key);
    return found != runs_.end() && found->second.generation == generation;
  });
}

// Lays out the whole run as a list of steps before any is played. A phase has one opening step,
// two steps per gate cycle and one closing step, and a last step finishes the run. With three
// phases and no forced failure that is 10 + 12 + 10 + 1 = 33 steps, the extra two coming from the
// retried gate. A step returns false when it has ended the run.
Steps Simulation::run_steps(const std::string& key) {
  auto steps = std::make_shared<std::vector<Step>>();
  SimRun& run = runs_.at(key);
  const int total = run.phase_total;
  // With a single phase the retry moves to phase 1, so a short run still shows a failing gate.
  const int retried_phase = std::min(2, total);
  const int failing = mode_.fail_phase;
  // At least one cycle is needed: with zero, the gate loop of the failing phase would add no steps
  // and the phase would end as done.
  const int max_cycles = std::max(1, run.options.value("maxCycles", 3));
  for (int phase = 1; phase <= total; ++phase) {
    // Steps capture the key and look the run up again each time, since the entry they work on is
    // erased when the run ends.
    steps->push_back([this, key, phase, total] {
      SimRun& r = runs_.at(key);
      r.current = phase;
      phase_at(r, phase)["status"] = "running";
      const std::string title = phase_at(r, phase)["title"];
      out().line(run_state(r, "running", "Fase " + std::to_string(phase)));
      run_log(r, phase, "[" + std::to_string(phase) + "/" + std::to_string(total) + "] Phase " + std::to_string(phase) + ": " + title);
      run_log(r, phase, "Read src/fase_" + std::to_string(phase) + ".ts");
      return true;
    });
    for (int gate = 0; gate < kGates; ++gate) {
      int cycles = 1;
      // The forced failure is tested before the ordinary retry, so it wins when both fall on phase
      // 2. With maxCycles 3 the tests gate then fails in cycles 1, 2 and 3.
      if (phase == failing && gate == kRetriedGate) cycles = max_cycles;
      else if (phase == retried_phase && gate == kRetriedGate) cycles = 2;
      for (int cycle = 1; cycle <= cycles; ++cycle) {
        // In the failing phase all cycles fail. Otherwise a cycle fails when another follows: with
        // two cycles the first fails and the second passes, and with one cycle it passes at once.
        const bool fails = phase == failing && gate == kRetriedGate ? true : cycle < cycles;
        steps->push_back([this, key, phase, gate, cycle] {
          SimRun& r = runs_.at(key);
          Json& p = phase_at(r, phase);
          // A phase's attempt only grows: the gates after a retried one run within that attempt.
          if (cycle > p.value("attempt", 1)) p["attempt"] = cycle;
          p["gates"][gate] = "run";
          out().line(run_state(r, "running", "G" + std::to_string(gate)));
          if (gate == 1) run_log(r, phase, "Edit src/fase_" + std::to_string(phase) + ".ts");
          else if (gate == 2) run_log(r, phase, "Gate 2 — rodando a suite");
          else run_log(r, phase, "G" + std::to_string(gate) + " em andamento");
          return true;
        });
        // Closes the cycle opened by the previous step, turning the gate from "run" into its
        // result.
        steps->push_back([this, key, phase, gate, fails, cycle, cycles] {
          SimRun& r = runs_.at(key);
          Json& p = phase_at(r, phase);
          p["gates"][gate] = fails ? "fail" : "pass";
          out().line(run_state(r, "running", "G" + std::to_string(gate)));
          if (gate == 2) run_log(r, phase, fails ? "Gate 2 vermelho" : "Gate 2 — suite verde");
          // The last allowed cycle has failed, so the run ends here. The phase status is written
          // before finish_run, which moves the run out and erases its entry; r and p must not be
          // used after that call.
          if (fails && cycle == cycles) {
            p["status"] = "failed";
            finish_run(key, "failed");
            return false;
          }
          return true;
        });
      }
    }
    steps->push_back([this, key, phase] {
      SimRun& r = runs_.at(key);
      phase_at(r, phase)["status"] = "done";
      out().line(run_state(r, "running", "Fase " + std::to_string(phase)));
      // The commit id is derived from the phase number: phase 2 logs abc1002.
      run_log(r, phase, "Commit criado: abc" + std::to_string(1000 + phase) + ": (phase-" + std::to_string(phase) + ")");
      return true;
    });
  }
  steps->push_back([this, key] {
    finish_run(key, "finished");
    return false;
  });
  return steps;
}

// The common end of a run, whether finished, failed or cancelled. A key with no active run is
// ignored without output, so cancelling an idle project does nothing.
void Simulation::finish_run(const std::string& key, const std::string& status) {
  auto found = runs_.find(key);
  if (found == runs_.end()) return;
  // Taking the run out of the table first makes the project free and turns the predicate given to
  // play false before the closing events are written.
  SimRun run = std::move(found->second);
  runs_.erase(found);
  // The state is null when the run ended before any step had reported one. Then neither a closing
  // state nor a state file is written, but run.finished still is.
  run.last_state = final_state(run, status);
  if (!run.last_state.is_null()) out().line(run.last_state);
  const std::string phase = std::to_string(run.current);
  Json meta{{"run", run.id}, {"project", run.project.is_string() ? run.project.get<std::string>() : ""},
            {"engine", text_of(run.options, "engine")}, {"input", run.doc}, {"status", status},
            {"tokens_in", "4000"}, {"tokens_out", "1500"}, {"tokens_cache_read", "900"}, {"tokens_cache_create", "100"},
            {"cost_usd", "0.15"}, {"phase_cur", phase}, {"ended", std::to_string(unix_now())}};
  // Finished gives 0, a cancelled run gives null because it has no exit code of its own, and other
  // statuses give 1.
  Json exit_code = status == "finished" ? Json(0) : (status == "cancelado" ? Json(nullptr) : Json(1));
  if (run.project.is_string() && !run.last_state.is_null()) {
    const fs::path state_file = fs::path(run.project.get<std::string>()) / ".phases" / "state" / (run.id + ".json");
    // The file holds just the "run" part of the state, that is, its meta and phases.
    write_file(state_file.string(), run.last_state["run"].dump(2) + "\n");
  }
  out().line(Json{{"type", "run.finished"}, {"project", run.project}, {"run", run.id}, {"status", status},
                  {"exitCode", exit_code}, {"meta", meta}, {"endedAt", iso_now()}});
  // Kept so that run_snapshot can still answer for it. A later run of the same project replaces it
  // when that one ends.
  ended_runs_[key] = std::move(run);
}

// Derives the closing state from a copy, leaving the given run unchanged. run_state stores its
// result in that copy, which is why finish_run assigns the returned value to last_state itself.
Json Simulation::final_state(const SimRun& run, const std::string& status) {
  if (run.last_state.is_null()) return Json();
  SimRun copy = run;
  for (Json& phase : copy.phases) {
    const int num = phase.value("num", 0);
    if (status == "finished") {
      // A finished run marks all its phases done, whatever they were before.
      phase["status"] = "done";
    } else if (num == copy.current && phase["status"] == "running") {
      // A cancelled phase goes back to pending, and a gate caught in "run" does too, so the
      // closing state shows nothing in progress. Gates that already passed or failed keep their
      // result.
      phase["status"] = status == "cancelado" ? "pending" : "failed";
      for (Json& gate : phase["gates"])
        if (gate == "run") gate = "pending";
    }
  }
  return run_state(copy, status, "");
}

void Simulation::run_cancel(const Json& request) {
  // In this mode the request is dropped without a reply and the run plays on.
  if (mode_.ignore_cancel) return;
  finish_run(key_of(request.value("project", Json())), "cancelado");
}

void Simulation::run_snapshot(const Json& request) {
  Json reply{{"type", "run.snapshot"}, {"project", request.value("project", Json())}, {"runId", request.value("runId", Json())}};
  const std::string key = key_of(request.value("project", Json()));
  const std::string id = text_of(request, "runId");
  const SimRun* run = nullptr;
  // The active run is tried first, then the last ended one. The id must match as well as the
  // project, so asking for the previous run while a new one is active still finds it in the second
  // table.
  for (auto* table : {&runs_, &ended_runs_}) {
    auto found = table->find(key);
    if (found != table->end() && found->second.id == id) run = &found->second;
    if (run) break;
  }
  if (!run) {
    reply["matched"] = false;
    reply["reason"] = "nenhum run ativo com esse id";
  } else {
    reply["matched"] = true;
    const Json& state = run->last_state;
    // A run that has not reported a state yet is answered as matched, with the state field left
    // out.
    if (!state.is_null())
      reply["state"] = Json{{"run", state["run"]}, {"live", state["live"]}, {"merged", state["merged"]}, {"ts", state["ts"]}};
  }
  out().line(reply);
}

}  // namespace sim
