#pragma once
// The in-process command harness: the real command table over a fake window system. A test
// calls a command by name with JSON arguments and a window label and gets its one answer and
// the events it emitted. State objects are registered by the test as it needs them. The thread
// that builds the harness is the main thread; it runs main-thread tasks posted by asynchronous
// commands while it waits for their answers (other posted tasks wait for `drain_main`).

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/command_table.h"
#include "shell/app_handle.h"

namespace korvane::testing {

struct RecordedEvent {
  std::optional<std::string> label;  // none: sent to every window
  std::string name;
  nlohmann::json payload;
  std::string payload_text;  // the JSON text as the host was handed it
  std::optional<std::string> window_title;  // the target window's title when the event was handed over
};

// A window system without windows on screen: it records events and window operations and
// runs main-thread tasks when the test drains them.
class FakeShell : public Shell {
 public:
  FakeShell();
  void emit(const EventTarget& target, const std::string& name, const std::string& payload_json) override;
  void post_to_main(std::function<void()> task) override;
  bool window_exists(const std::string& label) const override;
  std::vector<std::string> window_labels() const override;
  std::optional<std::string> build_window(const WindowRecord& record) override;
  void set_title(const std::string& label, const std::string& title) override;
  void focus_window(const std::string& label) override;
  std::optional<std::string> destroy_window(const std::string& label) override;
  void quit(int code) override;
  // Answers from the queue of save-dialog answers; an empty queue cancels.
  void save_file_dialog(const SaveFileRequest& request, std::function<void(SaveFileChoice)> done) override;

  // Runs the main-thread tasks posted so far (and those they post), in order.
  void drain_main();
  std::vector<RecordedEvent> events() const;
  void clear_events();
  std::optional<std::string> title(const std::string& label) const;
  // The next build_window fails with this text (once).
  void fail_next_build(std::string error);
  std::vector<std::string> focus_requests() const;
  std::optional<int> quit_code() const;
  // The next save dialog answers this (answers are taken in the order queued).
  void queue_save_answer(SaveFileChoice choice);
  // What each save dialog shown so far proposed.
  std::vector<SaveFileRequest> save_requests() const;

 private:
  mutable std::mutex mutex_;
  std::vector<RecordedEvent> events_;
  std::vector<std::function<void()>> main_tasks_;
  std::map<std::string, std::string> windows_;  // label -> title
  std::vector<std::string> window_order_;
  std::optional<std::string> fail_next_build_;
  std::vector<std::string> focus_requests_;
  std::optional<int> quit_code_;
  std::deque<SaveFileChoice> save_answers_;
  std::vector<SaveFileRequest> save_requests_;
};

// A command's answer as a test sees it.
struct Answer {
  CommandAnswer::Kind kind;
  std::string data;
  bool ok() const { return kind != CommandAnswer::Kind::Error; }
  nlohmann::json json() const;          // the JSON result (fails the test when not JSON)
  const std::string& error() const;     // the error text (fails the test when not an error)
  const std::string& bytes() const { return data; }
};

class CommandHarness {
 public:
  // The full command table, or the given commands only.
  CommandHarness();
  explicit CommandHarness(std::vector<CommandSpec> commands);
  ~CommandHarness();

  AppHandle& app() { return *app_; }
  FakeShell& shell() { return shell_; }
  template <class T>
  void add_state(std::shared_ptr<T> object) { app_->states().add(std::move(object)); }

  // Calls a command with a JSON argument object (as text, so tests can send any text) from
  // `label`, waits for its answer and answers it. An unknown name answers the host's
  // "Command <name> not found" error. A command that drops its reply unanswered (the program
  // ends instead) makes the call throw std::future_error.
  Answer call(const std::string& name, const nlohmann::json& args = nlohmann::json::object(),
              std::optional<std::string> label = "main");
  Answer call_text(const std::string& name, const std::string& json_args, std::optional<std::string> label = "main");
  Answer call_raw(const std::string& name, std::string body,
                  std::vector<std::pair<std::string, std::string>> headers, std::optional<std::string> label = "main");

  std::vector<RecordedEvent> events() const { return shell_.events(); }
  void clear_events() { shell_.clear_events(); }

 private:
  Answer deliver(CommandCall call);

  FakeShell shell_;
  TaskRuntime runtime_;
  std::unique_ptr<AppHandle> app_;
  std::unique_ptr<CommandTable> table_;
};

}  // namespace korvane::testing
