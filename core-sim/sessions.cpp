// Simulated assistant sessions: start, turns with text, tool use, questions and permission
// requests, queued messages, the planning command's documents, end and cancel.
#include <cctype>
#include <filesystem>

#include "simulation.h"

namespace sim {

namespace fs = std::filesystem;

namespace {

// Turns free text into a folder name: "Add Login!" becomes "add-login". A run of other characters
// gives a single dash, none is put at the start, and trailing ones are removed. The result has at
// most 40 characters and is "feature" when nothing usable remains.
std::string slug_of(const std::string& text) {
  std::string slug;
  for (unsigned char c : text) {
    if (std::isalnum(c)) slug.push_back(static_cast<char>(std::tolower(c)));
    else if (!slug.empty() && slug.back() != '-') slug.push_back('-');
    if (slug.size() >= 40) break;
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return slug.empty() ? "feature" : slug;
}

bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

}  // namespace

Json Simulation::session_event(const SimSession& session, const char* type) {
  return Json{{"type", type}, {"sessionId", session.session_key}, {"project", session.project}};
}

// Returns a predicate that holds while the session under this key is the one present now. It turns
// false when the session ends, and stays false if the same id is started again, because the
// generation differs. The session must exist when this is called, since at() throws otherwise.
std::function<bool()> Simulation::session_alive(const std::string& key) {
  const auto generation = sessions_.at(key).generation;
  return [this, key, generation] {
    auto found = sessions_.find(key);
    return found != sessions_.end() && found->second.generation == generation;
  };
}

// Appends a step that asks the user something and stops the playing there. The steps pushed after
// it run once session_answer calls the stored resume function.
void Simulation::push_pause(const Steps& steps, const std::string& key, const std::string& kind,
                            std::function<void(Json&)> fill) {
  // The size before the push is the position this step will have, so resuming at index + 1
  // continues with the step after it.
  const std::size_t index = steps->size();
  // The step is stored in the very list it refers to. A shared pointer here would make the list
  // own itself and never be freed. The list must still be owned elsewhere while the step runs, or
  // lock() gives null.
  steps->push_back([this, key, kind, fill, weak = std::weak_ptr<std::vector<Step>>(steps), index] {
    const bool permission = kind == "permission";
    Json event = session_event(sessions_.at(key), permission ? "permission.request" : "ask.user");
    event["request_id"] = (permission ? "perm-" : "ask-") + std::to_string(next_id_++);
    // Adds the fields particular to this request, such as the tool or the questions, after the
    // common ones are set.
    fill(event);
    pause_for_user(key, kind, event, weak.lock(), index);
    return false;
  });
}

void Simulation::pause_for_user(const std::string& key, const std::string& kind, Json event, Steps steps, std::size_t index) {
  auto& session = sessions_.at(key);
  // The pending request is recorded before its event is written, so an answer can be matched as
  // soon as the event is seen. The resume function holds the list by shared pointer and keeps the
  // remaining steps alive during the wait.
  session.pending = PendingRequest{event.value("request_id", ""), kind,
                                   [this, steps, index, alive = session_alive(key)] { play(steps, index + 1, alive); }};
  out().line(event);
}

// Looks up the session a request names. When there is none it writes the error reply itself, so
// callers just return on null. The pointer is good until the session is erased by finish_session.
SimSession* Simulation::find_session(const Json& request) {
  auto found = sessions_.find(key_of(request.value("sessionId", Json())));
  if (found != sessions_.end()) return &found->second;
  Json reply{{"type", "error"}, {"context", "session"}, {"message", "sessão desconhecida"}};
  if (request.contains("sessionId")) reply["sessionId"] = request["sessionId"];
  if (request.contains("project")) reply["project"] = request["project"];
  out().line(reply);
  return nullptr;
}

void Simulation::session_start(const Json& request) {
  const std::string key = key_of(request.value("sessionId", Json()));
  if (sessions_.count(key)) {
    out().line(Json{{"type", "error"}, {"context", "session"}, {"sessionId", request["sessionId"]},
                    {"project", request.value("project", Json())}, {"message", "sessão já iniciada"}});
    return;
  }
  // This refusal comes before anything is registered, so the same sessionId can be started again
  // after plugin_install.
  if (text_of(request, "engine") == "codex" && !mode_.plugin_block.empty()) {
    out().line(plugin_blocked(request));
    return;
  }
  SimSession session;
  session.session_key = request.value("sessionId", Json());
  session.project = request.value("project", Json());
  session.command = text_of(request, "command");
  session.engine = text_of(request, "engine");
  session.model = text_of(request, "model");
  std::string resume = text_of(request, "resumeSessionId");
  // Two ids are in play: the request's sessionId is the key of the table, while session_id is the
  // one reported in the results. A resumed session keeps the id it was given instead of getting a
  // new one.
  session.session_id = resume.empty() ? "sim-session-" + std::to_string(next_id_++) : resume;
  session.started_at = iso_now();
  session.generation = next_generation_++;
  Json started = session_event(session, "session.started");
  started["session_id"] = session.session_id;
  started["command"] = session.command;
  started["engine"] = session.engine;
  started["model"] = session.model;
  started["permissionMode"] = "default";
  started["startedAt"] = session.started_at;
  // Registered before any steps are built, because start_turn, command_steps and session_alive
  // look the session up with at().
  sessions_[key] = session;
  out().line(started);
  const std::string args = text_of(request, "args");
  if (session.command == "chat") {
    // A chat opened without text stays idle until session_send brings the first message.
    if (!args.empty()) start_turn(key, args);
  } else {
    // Other commands are busy from the start, and command_steps does not clear the flag. Messages
    // sent meanwhile are queued, and finish_session hands them back.
    sessions_[key].busy = true;
    play(command_steps(key, args), 0, session_alive(key));
  }
}

void Simulation::start_turn(const std::string& key, const std::string& text) {
  auto& session = sessions_.at(key);
  session.busy = true;
  play(turn_steps(key, text), 0, session_alive(key));
}

// Builds one chat turn: an echo of the text, optional pauses, a tool use and the closing step.
// Text holding both "/perm" and "/ask" pauses twice, for the permission first.
Steps Simulation::turn_steps(const std::string& key, const std::string& text) {
  auto steps = std::make_shared<std::vector<Step>>();
  // Looks the session up anew in each step instead of keeping a reference, which would dangle once
  // the session is erased between steps.
  auto session = [this, key]() -> SimSession& { return sessions_.at(key); };
  steps->push_back([this, session, text] {
    Json event = session_event(session(), "message.text");
    event["text"] = "Entendido: " + text;
    out().line(event);
    return true;
  });
  if (contains(text, "/perm")) {
    push_pause(steps, key, "permission", [](Json& event) {
      event["tool"] = "Bash";
      event["input_summary"] = "ls -la";
    });
  }
  if (contains(text, "/ask")) {
    push_pause(steps, key, "ask", [](Json& event) {
      event["questions"] = Json::array({Json{{"question", "Qual caminho seguir?"}, {"header", "Caminho"},
                                             {"options", Json::array({Json{{"label", "Simples"}, {"description", "menos mudanças"}},
                                                                      Json{{"label", "Completo"}}})},
                                             {"multiSelect", false}}});
    });
  }
  steps->push_back([this, session] {
    Json event = session_event(session(), "tool.use");
    event["name"] = "Read";
    event["input_summary"] = "README.md";
    out().line(event);
    return true;
  });
  // Ends the turn: counts it, adds its cost and clears busy before the queue is looked at, so a
  // session with nothing queued is left idle.
  steps->push_back([this, session, key] {
    auto& s = session();
    s.turns += 1;
    s.cost += 0.01;
    s.busy = false;
    Json event = session_event(s, "session.turn");
    event["turn"] = s.turns;
    event["is_error"] = false;
    event["cost_usd"] = 0.01;
    out().line(event);
    // A waiting message starts the next turn with a step list of its own. One message is taken per
    // turn, in the order sent, and start_turn sets busy again.
    if (!s.queued.empty()) {
      // The binding makes a copy, which is needed because pop_front destroys the element it came
      // from.
      auto [message_id, next_text] = s.queued.front();
      s.queued.pop_front();
      for (const char* state : {"sent", "delivered"}) {
        Json message = session_event(s, "session.message");
        message["messageId"] = message_id;
        message["state"] = state;
        out().line(message);
      }
      start_turn(key, next_text);
    }
    return true;
  });
  return steps;
}

// Builds the steps of a session started with a command other than chat. Planning and init add work
// of their own; an unknown command gets just the closing text, the turn and the result. The
// session must already be registered.
Steps Simulation::command_steps(const std::string& key, const std::string& args) {
  auto steps = std::make_shared<std::vector<Step>>();
  auto session = [this, key]() -> SimSession& { return sessions_.at(key); };
  const std::string command = sessions_.at(key).command;
  if (command == "planning") {
    push_pause(steps, key, "ask", [](Json& event) {
      event["questions"] = Json::array({Json{{"question", "Incluir testes automatizados no plano?"},
                                             {"options", Json::array({Json{{"label", "Sim"}}, Json{{"label", "Não"}}})},
                                             {"multiSelect", false}}});
    });
    // Runs after the question has been answered. The answer itself is not looked at, so the
    // documents are the same for either option.
    steps->push_back([this, session, args] {
      auto& s = session();
      const std::string slug = slug_of(args);
      // Without a project path the folder is relative to the working directory of the process.
      const fs::path folder = fs::path(s.project.is_string() ? s.project.get<std::string>() : "") / ".spec" / "features" / slug;
      Json files = Json::array();
      const std::pair<const char*, std::string> documents[] = {
          {"SPEC.md", "# Especificação\n\n" + args + "\n"},
          {"PLAN.md", "# Plano\n\n1. Preparar\n2. Construir\n3. Verificar\n"},
          {"PHASES.md",
           "# Fases\n\n## Phase 1: Preparar\n\n- [ ] Criar o modelo de dados\n\n"
           "## Phase 2: Construir\n\n- [ ] Escrever as telas\n- [ ] Ligar a API\n\n"
           "## Phase 3: Verificar\n\n- [ ] Rodar os testes\n"}};
      for (const auto& [name, content] : documents) {
        std::error_code error;
        // Has to be asked before write_file, after which the file would exist and a new one would
        // be reported as changed.
        bool existed = fs::exists(folder / name, error);
        Json tool = session_event(s, "tool.use");
        tool["name"] = "Write";
        tool["input_summary"] = (folder / name).string();
        out().line(tool);
        write_file((folder / name).string(), content);
        // Paths in the artifacts are relative to the project, while the tool event above carries
        // the full path.
        files.push_back(Json{{"path", (fs::path(".spec/features") / slug / name).string()}, {"change", existed ? "alterado" : "criado"}});
      }
      Json artifacts = session_event(s, "command.artifacts");
      artifacts["slug"] = slug;
      artifacts["phasesPath"] = (fs::path(".spec/features") / slug / "PHASES.md").string();
      artifacts["files"] = files;
      out().line(artifacts);
      return true;
    });
  } else if (command == "init") {
    steps->push_back([this, session] {
      auto& s = session();
      const fs::path root = s.project.is_string() ? s.project.get<std::string>() : "";
      // Each id serves as file name and as heading. The last one is the document run_start reads
      // by default; holding no phase headings, it gives a run the three default phases.
      for (const char* id : {"project-description", "user-stories", "database-schema", "project-phases"}) {
        write_file((root / ".spec" / "init" / (std::string(id) + ".md")).string(), std::string("# ") + id + "\n");
      }
      // Called after the files are written, so the status can take them into account.
      init_status(Json{{"project", s.project}});
      return true;
    });
  }
  steps->push_back([this, session] {
    Json event = session_event(session(), "message.text");
    event["text"] = "Pronto.";
    out().line(event);
    return true;
  });
  steps->push_back([this, session] {
    auto& s = session();
    s.turns += 1;
    s.cost += 0.02;
    Json event = session_event(s, "session.turn");
    event["turn"] = s.turns;
    event["is_error"] = false;
    event["cost_usd"] = 0.02;
    out().line(event);
    return true;
  });
  // The session ends by itself after its command. finish_session erases the entry, so this has to
  // be the last step.
  steps->push_back([this, key] {
    finish_session(key, false);
    return false;
  });
  return steps;
}

void Simulation::session_send(const Json& request) {
  SimSession* session = find_session(request);
  if (!session) return;
  Json message_id = request.value("messageId", Json());
  const std::string text = text_of(request, "text");
  // A busy session queues the message and reports it with its text. The closing step of the
  // running chat turn takes it from the queue, unless it is edited or removed first.
  if (session->busy) {
    session->queued.emplace_back(message_id, text);
    Json event = session_event(*session, "session.message");
    event["messageId"] = message_id;
    event["state"] = "queued";
    event["text"] = text;
    out().line(event);
    return;
  }
  // An idle session accepts the message at once, so both states are reported together before its
  // turn starts.
  for (const char* state : {"sent", "delivered"}) {
    Json event = session_event(*session, "session.message");
    event["messageId"] = message_id;
    event["state"] = state;
    out().line(event);
  }
  start_turn(key_of(session->session_key), text);
}

// Accepts an answer when a request is pending and both its kind and its id match. An accepted
// request is cleared, so answering it a second time gets the error reply.
void Simulation::session_answer(const Json& request, const std::string& kind) {
  SimSession* session = find_session(request);
  if (!session) return;
  if (!session->pending || session->pending->kind != kind || session->pending->request_id != text_of(request, "request_id")) {
    out().line(Json{{"type", "error"}, {"context", "session"}, {"sessionId", session->session_key},
                    {"project", session->project}, {"message", "pedido desconhecido"}});
    return;
  }
  // The function is moved out because pending.reset() below destroys the request that holds it.
  // The request id is copied into the event before the reset for the same reason.
  auto resume = std::move(session->pending->resume);
  Json waiting = session_event(*session, "session.waiting");
  waiting["request_id"] = session->pending->request_id;
  waiting["pending"] = false;
  session->pending.reset();
  out().line(waiting);
  // A denial adds a message but does not shorten the turn: the remaining steps play as they do
  // after consent.
  if (kind == "permission" && text_of(request, "decision") == "deny") {
    Json text = session_event(*session, "message.text");
    text["text"] = "Permissão negada; sigo sem ela.";
    out().line(text);
  }
  // Called last, when the request is already cleared, so that a following step can set a new
  // pending request without it being wiped here.
  resume();
}

void Simulation::session_set_model(const Json& request) {
  SimSession* session = find_session(request);
  if (!session) return;
  // Kept for the session's result, where an empty model is reported as "sim-default".
  session->model = text_of(request, "model");
  Json event = session_event(*session, "session.model");
  event["model"] = session->model;
  out().line(event);
}

// Removes or rewrites a message that is still waiting in the queue. An id that is not there, for
// instance because its turn has begun, produces no event.
void Simulation::session_queue_edit(const Json& request, bool remove) {
  SimSession* session = find_session(request);
  if (!session) return;
  Json message_id = request.value("messageId", Json());
  for (auto it = session->queued.begin(); it != session->queued.end(); ++it) {
    if (it->first != message_id) continue;
    Json event = session_event(*session, "session.message");
    event["messageId"] = message_id;
    if (remove) {
      // Erasing invalidates the iterator. The loop never advances it, because the function returns
      // after the first match.
      session->queued.erase(it);
      event["state"] = "removed";
    } else {
      it->second = text_of(request, "text");
      event["state"] = "queued";
      event["text"] = it->second;
    }
    out().line(event);
    return;
  }
}

void Simulation::session_stop(const Json& request, bool cancelled) {
  // The mode affects cancels alone; an ordinary end still closes the session.
  if (cancelled && mode_.ignore_cancel) return;
  SimSession* session = find_session(request);
  if (!session) return;
  // The cancel flag becomes is_error in the session's result.
  finish_session(key_of(session->session_key), cancelled);
}

// The common end of a session, after a command, an ordinary end or a cancel. An unknown key is
// ignored without output.
void Simulation::finish_session(const std::string& key, bool is_error) {
  auto found = sessions_.find(key);
  if (found == sessions_.end()) return;
  // The session is taken out of the table before the closing events, which turns its session_alive
  // predicates false. A pending request goes with it, so its resume function can no longer be
  // reached by an answer.
  SimSession session = std::move(found->second);
  sessions_.erase(found);
  // Messages that never got a turn are given back with their text, ahead of the result, so the
  // sender can keep them.
  for (const auto& [message_id, text] : session.queued) {
    Json event = session_event(session, "session.message");
    event["messageId"] = message_id;
    event["state"] = "returned";
    event["text"] = text;
    out().line(event);
  }
  Json result = session_event(session, "session.result");
  result["session_id"] = session.session_id;
  result["is_error"] = is_error;
  result["cost_usd"] = session.cost;
  // Usage is made up from the number of turns: one turn gives 2400 input and 600 output tokens,
  // and a session without turns gives 1200 and 300.
  result["usage"] = Json{{"input_tokens", 1200 * (session.turns + 1)}, {"output_tokens", 300 * (session.turns + 1)},
                         {"cache_read_input_tokens", 800}, {"cache_creation_input_tokens", 100}};
  result["model"] = session.model.empty() ? "sim-default" : session.model;
  result["startedAt"] = session.started_at;
  result["endedAt"] = iso_now();
  out().line(result);
}

// The refusal of a codex start while its harness plugin is missing or outdated; nothing is registered.
Json Simulation::plugin_blocked(const Json& request) const {
  // session_start calls this with a non-empty plugin_block; a value other than "missing" is
  // reported as outdated. A missing plugin has no installed version, hence the null.
  const bool missing = mode_.plugin_block == "missing";
  return Json{{"type", "session.blocked"},
              {"sessionId", request.value("sessionId", Json())},
              {"project", request.value("project", Json())},
              {"code", missing ? "plugin_missing" : "plugin_outdated"},
              {"reason", missing ? "plugin vemra-harness ausente" : "plugin vemra-harness desatualizado"},
              {"installedVersion", missing ? Json() : Json("0.1.0")},
              {"bundledVersion", "0.2.0"}};
}

void Simulation::plugin_install(const Json& request) {
  // Clearing the block is the whole installation: from here on session_start lets codex sessions
  // through.
  mode_.plugin_block.clear();
  out().line(Json{{"type", "plugin.install"}, {"sessionId", request.value("sessionId", Json())},
                  {"project", request.value("project", Json())}, {"status", "ok"}});
}

}  // namespace sim
