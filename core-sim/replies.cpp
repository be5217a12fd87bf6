// Replies that need no session or run: readiness, engines, models, the project's stack and
// its init documents, and cancelling everything.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "simulation.h"

namespace sim {

namespace fs = std::filesystem;

namespace {

// The fallback version covers both a manifest that can't be opened and an empty version. Parsing
// with exceptions off means malformed JSON yields a discarded value instead of throwing.
std::string harness_version(const std::string& root) {
  std::ifstream file(fs::path(root) / ".claude-plugin" / "plugin.json");
  if (!file) return "0.0.0-sim";
  Json manifest = Json::parse(file, nullptr, false);
  std::string version = text_of(manifest, "version");
  return version.empty() ? "0.0.0-sim" : version;
}

// Finds an executable by name in a colon-separated search path.
bool on_path(const std::string& name, const std::string& path_env) {
  // Empty entries are skipped, so "/usr/bin::/bin" searches two folders and never the current one,
  // which shells take an empty entry to mean.
  std::stringstream folders(path_env);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (!folder.empty() && access((fs::path(folder) / name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

struct Model {
  const char* id;
  const char* label;
};

// An empty list stands for an unknown engine; models_list turns it into the "unsupported" status
// and adds a reason.
std::vector<Model> models_of(const std::string& engine) {
  if (engine == "claude") return {{"sim-opus", "Sim Opus"}, {"sim-sonnet", "Sim Sonnet"}};
  if (engine == "codex") return {{"sim-codex", "Sim Codex"}, {"sim-codex-mini", "Sim Codex Mini"}};
  if (engine == "cursor") return {{"sim-auto", "Sim Auto"}};
  return {};
}

}  // namespace

void Simulation::core_ready(const Json& request) {
  const std::string root = text_of(request, "harnessRoot");
  out().line(Json{{"type", "core.ready"}, {"harnessRoot", root}, {"harnessVersion", harness_version(root)}});
}

void Simulation::engines_status(const Json& request) {
  const char* env_path = std::getenv("PATH");
  Json engines = Json::array();
  // A missing or wrongly typed list isn't an error: the reply still goes out, with an empty array.
  if (request.contains("engines") && request["engines"].is_array()) {
    for (const auto& engine : request["engines"]) {
      const std::string name = text_of(engine, "name");
      const std::string path = text_of(engine, "path");
      // A given path decides alone, without falling back to the search by name. An unset PATH
      // counts as empty, so nothing is found there.
      bool installed = path.empty() ? on_path(name, env_path ? env_path : "") : access(path.c_str(), X_OK) == 0;
      // The sign-in state, version and version check all follow from `installed`; the engine
      // itself is never started.
      engines.push_back(Json{{"name", name},
                             {"path", path},
                             {"origin", text_of(engine, "origin")},
                             {"installed", installed},
                             {"auth", installed ? "conectado" : "desconectado"},
                             {"installCmd", "npm install -g " + name},
                             {"loginCmd", name + " login"},
                             {"version", installed ? "1.0.0" : ""},
                             {"versionOk", installed}});
    }
  }
  out().line(Json{{"type", "engines.status"}, {"engines", engines}});
}

void Simulation::models_list(const Json& request) {
  const std::string engine = text_of(request, "engine");
  auto names = models_of(engine);
  Json models = Json::array();
  for (const auto& model : names) models.push_back(Json{{"id", model.id}, {"label", model.label}});
  Json reply{{"type", "models.list"}, {"engine", engine}, {"enginePath", text_of(request, "enginePath")},
             {"status", names.empty() ? "unsupported" : "ok"}, {"models", models}};
  if (names.empty()) reply["reason"] = "assistente desconhecido";
  out().line(reply);
}

void Simulation::project_stack(const Json& request) {
  const fs::path root = text_of(request, "project");
  struct Rule { const char* marker; const char* command; };
  // Order matters, because the loop stops at the first marker found: a project with both
  // CMakeLists.txt and package.json reports the ctest command.
  static const Rule rules[] = {{"CMakeLists.txt", "ctest --test-dir build"}, {"package.json", "npm test"},
                               {"Cargo.toml", "cargo test"}, {"go.mod", "go test ./..."},
                               {"pyproject.toml", "pytest"}};
  // The project value is echoed as received, or null when absent. The empty command and null rule
  // stay in place if no marker matches.
  Json reply{{"type", "project.stack"}, {"project", request.value("project", Json())}, {"testCmd", ""}, {"rule", nullptr}};
  for (const auto& rule : rules) {
    std::error_code error;
    // An empty root must be ruled out first, since joining it with a marker would give a path
    // relative to the current folder. The error_code overload reports an unreadable folder as not
    // found instead of throwing.
    if (!root.empty() && fs::exists(root / rule.marker, error)) {
      reply["testCmd"] = rule.command;
      reply["rule"] = Json{{"marker", rule.marker}};
      break;
    }
  }
  out().line(reply);
}

void Simulation::init_status(const Json& request) {
  const fs::path root = text_of(request, "project");
  static const char* steps[] = {"project-description", "user-stories", "database-schema", "project-phases"};
  Json list = Json::array();
  for (const char* id : steps) {
    // Kept relative to the project because the same string goes into the reply; it is joined with
    // the root only for the existence check.
    std::string file = std::string(".spec/init/") + id + ".md";
    std::error_code error;
    bool present = !root.empty() && fs::exists(root / file, error);
    list.push_back(Json{{"id", id}, {"file", file}, {"status", present ? "presente" : "ausente"}, {"staleInputs", Json::array()}});
  }
  out().line(Json{{"type", "init.status"}, {"project", request.value("project", Json())}, {"steps", list}});
}

void Simulation::cancel_all() {
  // With this mode on, cancelling everything has no effect at all: nothing is finished and no
  // reply is written here.
  if (mode_.ignore_cancel) return;
  // The keys are copied before anything is finished, so the loops below don't depend on iterators
  // into `sessions_` or `runs_` staying valid while entries are being finished. Sessions go first,
  // then runs.
  std::vector<std::string> sessions, runs;
  for (const auto& [key, session] : sessions_) sessions.push_back(key);
  for (const auto& [key, run] : runs_) runs.push_back(key);
  for (const auto& key : sessions) finish_session(key, true);
  for (const auto& key : runs) finish_run(key, "cancelado");
}

void Simulation::unknown(const Json& request) {
  // The type is shown as JSON rather than read as text, so a type that isn't a string can be
  // reported too: 7 appears as 7, and a string keeps its quotes. A request that isn't an object,
  // or has no type, gets the "(sem tipo)" wording.
  Json reply{{"type", "error"}, {"context", "command"},
             {"message", "tipo de mensagem desconhecido: " + (request.is_object() && request.contains("type") ? request["type"].dump() : std::string("(sem tipo)"))}};
  // Added only when the request named a project, so the reply never carries an invented null.
  if (request.is_object() && request.contains("project")) reply["project"] = request["project"];
  out().line(reply);
}

}  // namespace sim
