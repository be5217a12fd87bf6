/*
 * Runs commands in process against a recording window system. The call functions pack their
 * arguments into a CommandCall for deliver, which dispatches it and then waits, running the
 * shell's main-thread tasks on the calling thread until the answer arrives. One mutex guards the
 * shell's state, since asynchronous commands can reach it from other threads, and callbacks run
 * outside that lock so that they can use the shell again.
 */
#include "support/command_harness.h"

#include <algorithm>
#include <future>

#include <gtest/gtest.h>

#include "commands/all_commands.h"
#include "platform/main_thread.h"

namespace korvane::testing {

FakeShell::FakeShell() {
  windows_["main"] = "Korvane";
  window_order_.push_back("main");
}

// An event for a label with no open window is dropped without a record. The title is copied at
// this moment, so a later set_title does not alter what was recorded. A payload that is not valid
// JSON makes the parse throw.
void FakeShell::emit(const EventTarget& target, const std::string& name, const std::string& payload_json) {
  std::lock_guard lock(mutex_);
  std::optional<std::string> title;
  if (target.label) {
    auto window = windows_.find(*target.label);
    if (window == windows_.end()) return;
    title = window->second;
  }
  events_.push_back({target.label, name, nlohmann::json::parse(payload_json), payload_json, std::move(title)});
}

void FakeShell::post_to_main(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  main_tasks_.push_back(std::move(task));
}

void FakeShell::drain_main() {
  for (;;) {
    std::vector<std::function<void()>> tasks;
    {
      std::lock_guard lock(mutex_);
      // Swapping takes out the whole batch, so the lock is free while the tasks run. A task that
      // posts another puts it in the next batch, and the loop ends once a pass finds nothing.
      tasks.swap(main_tasks_);
    }
    if (tasks.empty()) return;
    for (auto& task : tasks) task();
  }
}

bool FakeShell::window_exists(const std::string& label) const {
  std::lock_guard lock(mutex_);
  return windows_.count(label) > 0;
}

std::vector<std::string> FakeShell::window_labels() const {
  std::lock_guard lock(mutex_);
  return window_order_;
}

std::optional<std::string> FakeShell::build_window(const WindowRecord& record) {
  std::lock_guard lock(mutex_);
  if (fail_next_build_) {
    // The prepared failure is used up by this call, ahead of the duplicate check, and no window is
    // added.
    auto error = std::move(*fail_next_build_);
    fail_next_build_.reset();
    return error;
  }
  if (windows_.count(record.label)) return "a window with label `" + record.label + "` already exists";
  windows_[record.label] = record.title;
  window_order_.push_back(record.label);
  return std::nullopt;
}

void FakeShell::set_title(const std::string& label, const std::string& title) {
  std::lock_guard lock(mutex_);
  // The check keeps operator[] from creating a window for an unknown label.
  if (windows_.count(label)) windows_[label] = title;
}

void FakeShell::focus_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  focus_requests_.push_back(label);
}

std::optional<std::string> FakeShell::destroy_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  if (!windows_.erase(label)) return "window not found";
  // The list has to follow the map, because window_labels reads the list and window_exists the
  // map.
  window_order_.erase(std::remove(window_order_.begin(), window_order_.end(), label), window_order_.end());
  return std::nullopt;
}

void FakeShell::quit(int code) {
  std::lock_guard lock(mutex_);
  quit_code_ = code;
}

void FakeShell::save_file_dialog(const SaveFileRequest& request, std::function<void(SaveFileChoice)> done) {
  SaveFileChoice choice;
  {
    std::lock_guard lock(mutex_);
    save_requests_.push_back(request);
    if (!save_answers_.empty()) {
      choice = std::move(save_answers_.front());
      save_answers_.pop_front();
    }
  }
  // Called once the lock is released, because the mutex is not recursive and a callback that used
  // the shell would deadlock.
  done(std::move(choice));
}

void FakeShell::queue_save_answer(SaveFileChoice choice) {
  std::lock_guard lock(mutex_);
  save_answers_.push_back(std::move(choice));
}

std::vector<SaveFileRequest> FakeShell::save_requests() const {
  std::lock_guard lock(mutex_);
  return save_requests_;
}

std::vector<RecordedEvent> FakeShell::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

void FakeShell::clear_events() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

std::optional<std::string> FakeShell::title(const std::string& label) const {
  std::lock_guard lock(mutex_);
  auto found = windows_.find(label);
  if (found == windows_.end()) return std::nullopt;
  return found->second;
}

void FakeShell::fail_next_build(std::string error) {
  std::lock_guard lock(mutex_);
  fail_next_build_ = std::move(error);
}

std::vector<std::string> FakeShell::focus_requests() const {
  std::lock_guard lock(mutex_);
  return focus_requests_;
}

std::optional<int> FakeShell::quit_code() const {
  std::lock_guard lock(mutex_);
  return quit_code_;
}

nlohmann::json Answer::json() const {
  EXPECT_EQ(kind, CommandAnswer::Kind::Json) << "expected a JSON answer, got: " << data;
  // EXPECT_EQ records the failure but lets the test go on, so null is returned here rather than
  // parsing text that may not be JSON.
  if (kind != CommandAnswer::Kind::Json) return nullptr;
  return nlohmann::json::parse(data);
}

const std::string& Answer::error() const {
  EXPECT_EQ(kind, CommandAnswer::Kind::Error) << "expected an error, got: " << data;
  return data;
}

CommandHarness::CommandHarness() : CommandHarness(all_commands()) {}

CommandHarness::CommandHarness(std::vector<CommandSpec> commands)
    : app_(std::make_unique<AppHandle>(shell_, runtime_)),
      table_(std::make_unique<CommandTable>(*app_, std::move(commands))) {
  mark_main_thread();
}

// Members are destroyed after this body, so the wait happens while the app, table and shell that
// running tasks may use still exist.
CommandHarness::~CommandHarness() { runtime_.wait_idle(); }

Answer CommandHarness::deliver(CommandCall call) {
  auto promise = std::make_shared<std::promise<CommandAnswer>>();
  auto future = promise->get_future();
  // Copied before the call is moved into dispatch, as the error texts below still need the name.
  const std::string name = call.name;
  // The reply alone holds the promise: a command that drops its reply unanswered breaks it, and
  // the wait below ends with std::future_error instead of running into its limit.
  call.reply = [promise = std::move(promise)](CommandAnswer answer) { promise->set_value(std::move(answer)); };
  if (!table_->dispatch(std::move(call))) return Answer{CommandAnswer::Kind::Error, command_not_found(name)};
  // While an asynchronous command runs, this thread plays the main loop: tasks the command
  // posts to the main thread run here.
  // Bounded, so a command that never answers fails its test instead of hanging the run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // Each 1 ms timeout gives this thread a turn to run posted tasks; a command that waits for such
  // a task could not answer otherwise. A command that answered during dispatch skips the loop, so
  // the tasks it posted stay queued until drain_main.
  while (future.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "`" << name << "` gave no answer within 120 s";
      return Answer{CommandAnswer::Kind::Error, "no answer"};
    }
    shell_.drain_main();
  }
  CommandAnswer answer = future.get();
  return Answer{answer.kind, std::move(answer.data)};
}

Answer CommandHarness::call(const std::string& name, const nlohmann::json& args, std::optional<std::string> label) {
  return call_text(name, args.dump(), std::move(label));
}

Answer CommandHarness::call_text(const std::string& name, const std::string& json_args, std::optional<std::string> label) {
  CommandCall c;
  c.name = name;
  c.json_args = json_args;
  c.window_label = std::move(label);
  return deliver(std::move(c));
}

Answer CommandHarness::call_raw(const std::string& name, std::string body,
                                std::vector<std::pair<std::string, std::string>> headers, std::optional<std::string> label) {
  CommandCall c;
  c.name = name;
  // Setting raw is what tells this call from a JSON one; json_args keeps its default.
  c.raw = RawRequest{std::move(body), std::move(headers)};
  c.window_label = std::move(label);
  return deliver(std::move(c));
}

}  // namespace korvane::testing
