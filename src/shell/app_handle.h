#pragma once
// The application handle that commands and background work hold: the shell (windows, events,
// main thread), the process-wide state objects and the asynchronous runtime.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/shell.h"
#include "shell/state_registry.h"
#include "shell/task_runtime.h"

namespace korvane {

// JSON text of a value: compact, UTF-8 kept as it is, invalid UTF-8 replaced by U+FFFD.
std::string json_text(const nlohmann::json& value);
std::string json_text(const nlohmann::ordered_json& value);

class AppHandle {
 public:
  AppHandle(Shell& shell, TaskRuntime& runtime) : shell_(shell), runtime_(runtime) {}

  Shell& shell() { return shell_; }
  TaskRuntime& runtime() { return runtime_; }
  StateRegistry& states() { return states_; }
  template <class T>
  std::shared_ptr<T> state() const { return states_.get<T>(); }

  // Sends an event to one window (nothing when the label has no window) or to every window.
  template <class Json>
  void emit_to(const std::string& label, const std::string& name, const Json& payload) {
    shell_.emit(EventTarget::window(label), name, json_text(payload));
  }
  template <class Json>
  void emit_all(const std::string& name, const Json& payload) {
    shell_.emit(EventTarget::all(), name, json_text(payload));
  }

 private:
  Shell& shell_;
  TaskRuntime& runtime_;
  StateRegistry states_;
};

}  // namespace korvane
