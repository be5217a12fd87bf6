/*
 * Takes one protocol request at a time, picks its handler by the "type" text and runs it with the
 * mutex held. Longer replies are lists of steps that the scheduler runs one by one, taking the
 * same mutex for each step, so requests and steps do not interleave. The mode set through set_mode
 * is shared by both and supplies the pause before each step.
 */
#include "simulation.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace sim {

std::string text_of(const Json& object, const char* key) {
  // A missing key and a value that is not text both give "". So {"type":1} reaches handle as an
  // empty type and goes to unknown.
  if (!object.is_object()) return "";
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

// The dump keeps the quotes of a text, so the number 1 and the text "1" are different keys.
std::string key_of(const Json& value) { return value.dump(); }

bool write_file(const std::string& path, const std::string& content) {
  std::error_code error;
  // The error is dropped because opening the file below fails if the folder is not there.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  std::string temporary = path + ".tmp-" + std::to_string(getpid());
  {
    // The inner block closes the stream before the rename. The temporary file sits next to its
    // target, so the rename stays within one folder.
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file << content;
    if (!file.flush()) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

Mode Simulation::mode() {
  std::lock_guard lock(mutex_);
  return mode_;
}

void Simulation::set_mode(const Json& control) {
  std::lock_guard lock(mutex_);
  // A field that is absent or of the wrong type keeps its old value.
  if (control.contains("ignoreCancel") && control["ignoreCancel"].is_boolean())
    mode_.ignore_cancel = control["ignoreCancel"].get<bool>();
  if (control.contains("stopReading") && control["stopReading"].is_boolean())
    mode_.stop_reading = control["stopReading"].get<bool>();
  // Negative values become 0: -50 gives a delay of 0.
  if (control.contains("delayMs") && control["delayMs"].is_number_integer())
    mode_.delay_ms = std::max(0, control["delayMs"].get<int>());
  if (control.contains("failPhase") && control["failPhase"].is_number_integer())
    mode_.fail_phase = std::max(0, control["failPhase"].get<int>());
  // Unlike the fields above, a present but unknown value, such as null, clears the block.
  if (control.contains("pluginBlock")) {
    const Json& block = control["pluginBlock"];
    mode_.plugin_block = block.is_string() && (block == "missing" || block == "outdated") ? block.get<std::string>() : "";
  }
}

void Simulation::play(Steps steps, std::size_t index, std::function<bool()> alive) {
  if (index >= steps->size()) return;
  // The delay is read anew for each step, so a changed mode applies from the next step scheduled.
  // The caller must already hold the mutex for this read.
  scheduler_.after(mode_.delay_ms, [this, steps, index, alive] {
    std::lock_guard lock(mutex_);
    // Checked when the delay is over, since the session or run may have ended meanwhile; the rest
    // of the list is then dropped.
    if (!alive()) return;
    // A step answering false stops the chain here. Whoever resumes it has to call play with the
    // index after that step.
    if ((*steps)[index]()) play(steps, index + 1, alive);
  });
}

void Simulation::handle(const Json& request) {
  std::lock_guard lock(mutex_);
  const std::string type = text_of(request, "type");
  if (type == "core.init") core_ready(request);
  else if (type == "core.cancelAll") cancel_all();
  else if (type == "engines.check") engines_status(request);
  else if (type == "models.list") models_list(request);
  else if (type == "project.stack") project_stack(request);
  else if (type == "init.watch") init_status(request);
  else if (type == "init.unwatch") return;
  else if (type == "session.start") session_start(request);
  else if (type == "session.send") session_send(request);
  else if (type == "session.answer") session_answer(request, "ask");
  else if (type == "permission.respond") session_answer(request, "permission");
  else if (type == "session.setModel") session_set_model(request);
  else if (type == "session.queue.edit") session_queue_edit(request, false);
  else if (type == "session.queue.remove") session_queue_edit(request, true);
  else if (type == "session.end") session_stop(request, false);
  else if (type == "session.cancel") session_stop(request, true);
  else if (type == "plugin.install") plugin_install(request);
  else if (type == "run.start") run_start(request);
  else if (type == "run.cancel") run_cancel(request);
  else if (type == "run.snapshot") run_snapshot(request);
  else unknown(request);
}

}  // namespace sim
