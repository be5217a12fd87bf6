#include "sidecar/core_process.h"

#include <chrono>
#include <csignal>
#include <exception>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engines/search_path.h"
#include "lifecycle/lifecycle_state.h"
#include "platform/current_exe.h"
#include "sidecar/core_events.h"
#include "sidecar/line_framer.h"
#include "sidecar/refused_line_log.h"
#include "store/store.h"
#include "trello/automation_feed.h"
#include "util/utf8.h"
#include "worktree/worktree_executions.h"

namespace korvane {

namespace {

// After this many terminations the core stays down: the first start and five restarts.
constexpr std::uint32_t kMaxStarts = 6;
constexpr auto kRestartDelay = std::chrono::milliseconds(500);

// The search path handed to the core: the store's effective path, else this process's PATH.
std::string core_search_path(AppHandle& app) {
  if (auto store = app.state<Store>()) return effective_path(*store);
  const char* path = std::getenv("PATH");
  return path ? path : "";
}

void print_error(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

std::string trim_trailing_space(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

void start_restart(AppHandle& app, const std::shared_ptr<SidecarState>& state);

// A line longer than the cap was dropped while it arrived.
void drop_long_line(AppHandle& app) {
  if (auto refused = app.state<RefusedLineLog>()) refused->record("maior que 16 MiB, descartada", std::nullopt);
  emit_transport_error(app, "linha do sidecar maior que 16 MiB descartada");
}

// Runs one step of the reader for a line of `length` bytes (when known); a step that fails (an
// allocation on a huge line) becomes that line's transport error, and the reader goes on.
template <class Step>
void guarded(AppHandle& app, std::optional<std::size_t> length, Step&& step) {
  std::string reason = "falha ao tratar a linha";
  try {
    step();
    return;
  } catch (const std::exception& failure) {
    reason += std::string(": ") + failure.what();
  } catch (...) {
  }
  try {
    refuse_core_line(app, reason, length);
  } catch (...) {
    print_error("[korvane-core] " + reason);
  }
}

// The steps after the core ended, in their order.
void handle_termination(AppHandle& app, const std::shared_ptr<SidecarState>& state,
                        const std::shared_ptr<CoreConnection>& connection, LineFramer& framer, const ExitStatus& status) {
  guarded(app, std::nullopt, [&] {
    std::string rest = framer.finish();
    if (!rest.empty()) handle_core_line(app, std::move(rest));
  });
  {
    std::lock_guard lock(state->child_mutex);
    if (state->child == connection) state->child.reset();
  }
  release_all_run_locks(*state);
  if (auto lifecycle = app.state<LifecycleState>()) lifecycle->clear_executions();
  if (auto executions = app.state<WorktreeExecutions>()) executions->clear();
  if (auto feed = app.state<AutomationFeed>()) feed->clear_marks();
  const std::uint32_t restarts = state->restarts.fetch_add(1) + 1;
  const bool restarting = restarts < kMaxStarts && !state->shutting_down.load();
  nlohmann::ordered_json down;
  down["code"] = status.signal == 0 ? nlohmann::ordered_json(status.code) : nlohmann::ordered_json(nullptr);
  down["signal"] = status.signal != 0 ? nlohmann::ordered_json(status.signal) : nlohmann::ordered_json(nullptr);
  down["restarts"] = restarts;
  down["restarting"] = restarting;
  app.emit_all("core://down", down);
  if (restarting) start_restart(app, state);
}

void core_reader_task(AppHandle& app, std::shared_ptr<SidecarState> state, std::shared_ptr<CoreConnection> connection) {
  LineFramer framer;
  std::vector<std::string> lines;
  CoreOutput output;
  output.stdout_bytes = [&](std::string_view bytes) {
    std::size_t dropped = 0;
    guarded(app, std::nullopt, [&] { dropped = framer.feed(bytes, lines); });
    for (auto& line : lines) guarded(app, line.size(), [&] { handle_core_line(app, std::move(line)); });
    lines.clear();
    for (; dropped > 0; --dropped) guarded(app, std::nullopt, [&] { drop_long_line(app); });
    app.shell().wait_for_event_room();
  };
  output.stderr_bytes = [](std::string_view bytes) {
    print_error("[korvane-core] " + trim_trailing_space(repair_utf8(bytes)));
  };
  output.read_error = [](const std::string& error) { print_error("[korvane-core] erro de leitura: " + error); };
  ExitStatus status;
  try {
    status = connection->pump(output);
  } catch (const std::exception& failure) {
    // The reader cannot go on: the core is ended here, so that its end is reported and the
    // restart rule acts, rather than leaving it blocked on a pipe nobody reads.
    print_error(std::string("[korvane-core] o leitor falhou: ") + failure.what());
    connection->kill_group();
    status = ExitStatus{0, SIGKILL};
  }
  handle_termination(app, state, connection, framer, status);
}

// A core that cannot start again because another process's update of this installation has
// discarded this program's folder, core included: only a new start of Korvane, as the new
// version, brings it back, and every window says so.
void report_restart_failure(AppHandle& app, const std::shared_ptr<SidecarState>& state, const std::string& error) {
  if (!current_executable_removed()) return print_error("[korvane-core] falha ao reiniciar: " + error);
  print_error("[korvane-core] o Korvane foi atualizado por outro processo; é preciso reabri-lo (" + error + ")");
  nlohmann::ordered_json down;
  down["code"] = nullptr;
  down["signal"] = nullptr;
  down["restarts"] = state->restarts.load();
  down["restarting"] = false;
  down["updated"] = true;
  app.emit_all("core://down", down);
}

void start_restart(AppHandle& app, const std::shared_ptr<SidecarState>& state) {
  app.runtime().spawn([&app, state] {
    std::this_thread::sleep_for(kRestartDelay);
    if (state->shutting_down.load()) return;
    if (auto error = spawn_core(app, state)) report_restart_failure(app, state, *error);
  });
}

}  // namespace

std::string default_core_executable() {
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "korvane-core";
  return (self.parent_path() / "korvane-core").string();
}

std::optional<std::string> spawn_core(AppHandle& app, const std::shared_ptr<SidecarState>& state) {
  ChildSpec spec;
  spec.program = state->core_executable.empty() ? default_core_executable() : state->core_executable;
  spec.env = {{"KORVANE_HARNESS_ROOT", state->harness_root},
              {"KORVANE_DATA_DIR", state->data_dir},
              {"PATH", core_search_path(app)}};
  spec.stdin_mode = StdioMode::Pipe;
  spec.stdout_mode = StdioMode::Pipe;
  spec.stderr_mode = StdioMode::Pipe;
  std::shared_ptr<CoreConnection> connection;
  try {
    connection = CoreConnection::start(spec);
  } catch (const std::system_error& error) {
    return std::string(error.what());
  }
  nlohmann::ordered_json init;
  init["type"] = "core.init";
  init["harnessRoot"] = state->harness_root;
  init["dataDir"] = state->data_dir;
  if (auto error = connection->write(json_text(init) + "\n")) return error;
  {
    // A restart that comes due after the exit began would leave a core nobody stops.
    std::lock_guard lock(state->child_mutex);
    if (state->shutting_down.load()) return std::string("o programa está encerrando");
    state->child = connection;
  }
  app.runtime().spawn([&app, state, connection] { core_reader_task(app, state, connection); });
  return std::nullopt;
}

std::optional<std::string> write_core_line(SidecarState& state, std::string line) {
  if (line.empty() || line.back() != '\n') line.push_back('\n');
  std::lock_guard lock(state.child_mutex);
  if (!state.child) return std::string("sidecar indisponível");
  return state.child->write(std::move(line));
}

void release_all_run_locks(SidecarState& state) {
  std::map<std::string, HeldRunLock> taken;
  {
    std::lock_guard lock(state.held_locks_mutex);
    taken.swap(state.held_locks);
  }
  taken.clear();
}

void shutdown_core(SidecarState& state) {
  std::shared_ptr<CoreConnection> connection;
  {
    std::lock_guard lock(state.child_mutex);
    state.shutting_down.store(true);
    connection.swap(state.child);
  }
  if (connection) {
    // The cancel is in the core's input before its group dies, and the core gets a moment to
    // pass it on to the assistants.
    connection->close_input("{\"type\":\"core.cancelAll\"}\n", std::chrono::milliseconds(200));
    connection->kill_group();
  }
  release_all_run_locks(state);
}

bool core_liveness(SidecarState& state) {
  std::lock_guard lock(state.child_mutex);
  return state.child != nullptr;
}

}  // namespace korvane
