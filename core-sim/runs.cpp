// Simulated runs: phases read from the phases document, four gates per phase (one of them
// failing once and retried), log lines, cancel, snapshot.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "simulation.h"

namespace sim {

namespace fs = std::filesystem;

namespace {

constexpr int kGates = 4;
// The gate that fails on its first cycle, in the second phase (or the only one).
constexpr int kRetriedGate = 2;

int count_phases(const fs::path& document) {
  std::ifstream file(document);
  if (!file) return 3;
  int phases = 0;
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind("## ", 0) == 0) ++phases;
  }
  return phases < 1 ? 3 : std::min(phases, 20);
}

}  // namespace

Json Simulation::run_state(SimRun& run, int phase, int gate, int cycle, const std::string& activity) {
  Json phases = Json::array();
  for (int p = 1; p <= run.phase_total; ++p) {
    Json gates = Json::array();
    for (int g = 0; g < kGates; ++g) {
      std::string status = p < phase || (p == phase && g < gate) ? "ok" : (p == phase && g == gate ? "running" : "pending");
      gates.push_back(Json{{"id", "G" + std::to_string(g)}, {"status", status}});
    }
    phases.push_back(Json{{"num", p}, {"title", "Fase " + std::to_string(p)},
                          {"status", p < phase ? "done" : (p == phase ? "running" : "pending")}, {"gates", gates}});
  }
  Json meta{{"status", "running"},
            {"phase_cur", std::to_string(phase)},
            {"phase_total", std::to_string(run.phase_total)},
            {"cycle", std::to_string(cycle)},
            {"cycle_max", std::to_string(run.options.value("maxCycles", 3))},
            {"activity", activity},
            {"started", std::to_string(run.started)},
            {"input", run.doc},
            {"pid", std::to_string(getpid())},
            {"run", run.id}};
  Json state{{"type", "run.state"},
             {"project", run.project},
             {"run", Json{{"meta", meta}, {"phases", phases}}},
             {"merged", Json{{"phases", phases}, {"tasks", Json::array()}, {"tokensTotal", 1000 * phase}, {"costTotal", 0.05 * phase}, {"waiting", false}}},
             {"live", Json{{"phase", phase}, {"activity", activity}, {"model", run.options.value("model", Json("sim-default"))}}},
             {"ts", iso_now()}};
  run.last_state = state;
  return state;
}

void Simulation::run_start(const Json& request) {
  const std::string key = key_of(request.value("project", Json()));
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
  if (document.is_relative() && run.project.is_string()) document = fs::path(run.project.get<std::string>()) / document;
  run.phase_total = count_phases(document);
  run.id = "sim-run-" + std::to_string(next_id_++);
  run.started = unix_now();
  run.generation = next_generation_++;
  runs_[key] = run;
  out().line(Json{{"type", "run.started"}, {"project", run.project}, {"run", run.id}, {"startedAt", iso_now()},
                  {"options", run.options}, {"scriptSha256", std::string(64, '0')},
                  {"argv", Json::array({"korvane-run", "--doc", run.doc})}});
  auto generation = run.generation;
  play(run_steps(key), 0, [this, key, generation] {
    auto found = runs_.find(key);
    return found != runs_.end() && found->second.generation == generation;
  });
}

Steps Simulation::run_steps(const std::string& key) {
  auto steps = std::make_shared<std::vector<Step>>();
  SimRun& run = runs_.at(key);
  const int retried_phase = std::min(2, run.phase_total);
  for (int phase = 1; phase <= run.phase_total; ++phase) {
    for (int gate = 0; gate < kGates; ++gate) {
      const int cycles = phase == retried_phase && gate == kRetriedGate ? 2 : 1;
      for (int cycle = 1; cycle <= cycles; ++cycle) {
        steps->push_back([this, key, phase, gate, cycle, cycles] {
          SimRun& r = runs_.at(key);
          const std::string name = "G" + std::to_string(gate);
          out().line(run_state(r, phase, gate, cycle, name));
          const bool fails = cycle < cycles;
          out().line(Json{{"type", "run.log"}, {"project", r.project},
                          {"line", "fase " + std::to_string(phase) + ": " + name + (fails ? " falhou; nova tentativa" : " ok")},
                          {"phase", phase}, {"ts", iso_now()}});
          return true;
        });
      }
    }
  }
  steps->push_back([this, key] {
    finish_run(key, "finished");
    return false;
  });
  return steps;
}

void Simulation::finish_run(const std::string& key, const std::string& status) {
  auto found = runs_.find(key);
  if (found == runs_.end()) return;
  SimRun run = std::move(found->second);
  runs_.erase(found);
  const std::string phase = run.last_state.is_null() ? "0" : run.last_state["run"]["meta"].value("phase_cur", "0");
  Json meta{{"run", run.id}, {"project", run.project.is_string() ? run.project.get<std::string>() : ""},
            {"engine", text_of(run.options, "engine")}, {"input", run.doc}, {"status", status},
            {"tokens_in", "4000"}, {"tokens_out", "1500"}, {"tokens_cache_read", "900"}, {"tokens_cache_create", "100"},
            {"cost_usd", "0.15"}, {"phase_cur", phase}, {"ended", std::to_string(unix_now())}};
  Json exit_code = status == "finished" ? Json(0) : (status == "cancelado" ? Json(nullptr) : Json(1));
  out().line(Json{{"type", "run.finished"}, {"project", run.project}, {"run", run.id}, {"status", status},
                  {"exitCode", exit_code}, {"meta", meta}, {"endedAt", iso_now()}});
  run.last_state = final_state(run, status);
  ended_runs_[key] = std::move(run);
}

Json Simulation::final_state(const SimRun& run, const std::string& status) {
  if (run.last_state.is_null()) return Json();
  Json state = run.last_state;
  const int current = std::stoi(state["run"]["meta"].value("phase_cur", "0"));
  for (Json& phase : state["run"]["phases"]) {
    const int num = phase.value("num", 0);
    if (num < current || (status == "finished" && num == current)) {
      phase["status"] = "done";
      for (Json& gate : phase["gates"]) gate["status"] = "ok";
    } else if (num == current) {
      phase["status"] = status;
    }
  }
  state["run"]["meta"]["status"] = status;
  state["merged"]["phases"] = state["run"]["phases"];
  state["ts"] = iso_now();
  return state;
}

void Simulation::run_cancel(const Json& request) {
  if (mode_.ignore_cancel) return;
  finish_run(key_of(request.value("project", Json())), "cancelado");
}

void Simulation::run_snapshot(const Json& request) {
  Json reply{{"type", "run.snapshot"}, {"project", request.value("project", Json())}, {"runId", request.value("runId", Json())}};
  const std::string key = key_of(request.value("project", Json()));
  const std::string id = text_of(request, "runId");
  const SimRun* run = nullptr;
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
    if (!state.is_null())
      reply["state"] = Json{{"run", state["run"]}, {"live", state["live"]}, {"merged", state["merged"]}, {"ts", state["ts"]}};
  }
  out().line(reply);
}

}  // namespace sim
