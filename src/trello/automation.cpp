/*
 * Moves a project's active card to the list that its board's rules give for a command event, then
 * reports the outcome. The dispatcher thread takes events from the feed, turns each project path
 * into a key and queues the event for that key's worker, which reads the stored preferences and
 * calls Trello. One worker per key keeps a project's events in order, and a slow request holds up
 * only its own project. Shutdown starts with closing the feed's receiver; the dispatcher then
 * closes the worker queues and joins the workers before it ends.
 */
#include "trello/automation.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "lifecycle/window_routing.h"
#include "log/app_log.h"
#include "platform/threads.h"
#include "store/prefs.h"
#include "trello/active_card.h"
#include "trello/trello_client.h"

namespace korvane {
namespace {

// The index is the event code, so this order must match `AutomationEvent`: "run" is 4 here and in
// `kCommandRun`. matching_list compares indexes, and its loop bounds of 5 and 3 must grow with
// these arrays.
const char* const kCommands[] = {"init", "planning", "ai-context", "chat", "run"};
const char* const kMoments[] = {"started", "succeeded", "failed"};

// One project's queue of (command, moment); closed when the dispatcher ends.
class WorkerQueue {
 public:
  bool send(std::uint8_t command, std::uint8_t moment) {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return false;
      queue_.emplace_back(command, moment);
    }
    changed_.notify_one();
    return true;
  }
  // Closing does not discard work: with two events queued and the queue closed, two calls return
  // them and the third returns none, which ends run_worker's loop.
  std::optional<std::pair<std::uint8_t, std::uint8_t>> receive() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !queue_.empty() || closed_; });
    if (queue_.empty()) return std::nullopt;
    auto next = queue_.front();
    queue_.pop_front();
    return next;
  }
  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    changed_.notify_all();
  }
  // For a queue whose thread never started. Nobody waits on it, so there is nothing to wake; the
  // flag makes the next send return false.
  void mark_ended() {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<std::uint8_t, std::uint8_t>> queue_;
  bool closed_ = false;
};

// The board id of "trello.board:" + key; an object with `boardId`, or a JSON text holding one.
std::optional<std::string> project_board(Store& store, const std::string& key) {
  auto stored = read_pref(store, "trello.board:" + key);
  if (!stored) return std::nullopt;
  nlohmann::json value = *stored;
  if (value.is_string()) {
    value = nlohmann::json::parse(value.get<std::string>(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
  }
  if (!value.is_object()) return std::nullopt;
  auto board = value.find("boardId");
  if (board == value.end() || !board->is_string() || !trello_id_valid(board->get<std::string>())) return std::nullopt;
  return board->get<std::string>();
}

// The list of the first rule for the event; none when there is none or any rule is invalid.
std::optional<std::string> matching_list(Store& store, const std::string& board, std::uint8_t command, std::uint8_t moment) {
  auto flow = read_pref(store, "trello.flow:" + board);
  if (!flow || !flow->is_object()) return std::nullopt;
  auto rules = flow->find("rules");
  if (rules == flow->end() || !rules->is_array()) return std::nullopt;
  std::optional<std::string> found;
  // The loop goes on after a match because a later bad rule cancels the whole flow. With
  // run/succeeded to A, then run/succeeded to B, the answer is A; add a third rule with an
  // unlisted command and nothing moves.
  for (const auto& rule : *rules) {
    if (!rule.is_object()) return std::nullopt;
    auto c = rule.find("command"), m = rule.find("moment"), l = rule.find("listId");
    if (c == rule.end() || m == rule.end() || l == rule.end() || !c->is_string() || !m->is_string() || !l->is_string())
      return std::nullopt;
    int ci = -1, mi = -1;
    for (int i = 0; i < 5; ++i)
      if (*c == kCommands[i]) ci = i;
    for (int i = 0; i < 3; ++i)
      if (*m == kMoments[i]) mi = i;
    if (ci < 0 || mi < 0) return std::nullopt;
    if (!found && ci == command && mi == moment) found = l->get<std::string>();
  }
  return found;
}

void handle_event(const AutomationServices& services, const std::string& key, std::uint8_t command, std::uint8_t moment) {
  Store& store = *services.store;
  auto board = project_board(store, key);
  if (!board) return;
  auto card = active_card_load(store, key);
  // The rules belong to the project's board, so an active card from another board is left where it
  // is.
  if (!card || !*card || (*card)->board_id != *board) return;
  auto list = matching_list(store, *board, command, moment);
  if (!list) return;
  auto moved = move_card_to_list(*services.trello, (*card)->card_id, *board, *list);
  if (auto* outcome = std::get_if<MoveOutcome>(&moved)) {
    if (outcome->moved) services.notify(automation_outcome(key, "moved", *list, outcome->list_name, std::nullopt));
    return;
  }
  const auto& error = std::get<MoveError>(moved);
  const std::string code = move_error_text(error);
  services.log("[trello] automação: projeto=" + key + " lista=" + *list + " erro=" + code);
  // The log above gets each error; the window hears of a missing write permission and of failures
  // other than no_api_key and not_connected.
  if (error.kind == MoveError::Kind::WritePermissionRequired)
    services.notify(automation_outcome(key, "write_permission_required", *list, error.list_name, code));
  else if (error.kind == MoveError::Kind::Failed && code != "no_api_key" && code != "not_connected")
    services.notify(automation_outcome(key, "move_failed", *list, error.list_name, code));
}

void run_worker(AutomationServices services, std::string key, std::shared_ptr<WorkerQueue> queue) {
  set_thread_name("trello-automation-project");
  while (auto next = queue->receive()) handle_event(services, key, next->first, next->second);
}

void run_dispatcher(std::shared_ptr<AutomationFeed> feed, AutomationServices services) {
  set_thread_name("trello-automation");
  std::map<std::string, std::shared_ptr<WorkerQueue>> workers;
  std::vector<std::thread> threads;
  for (;;) {
    auto event = feed->receive(std::chrono::hours(24));
    if (!event) {
      if (feed->receiver_closed()) break;
      continue;
    }
    const std::string key = active_card_project_key(*services.store, event->project);
    // A failed thread start marks the new queue as ended, so send refuses it and the second pass
    // tries one fresh queue and thread. If that fails too, the event is dropped and the next one
    // for the key starts over.
    for (int attempt = 0; attempt < 2; ++attempt) {
      auto& queue = workers[key];
      if (!queue) {
        queue = std::make_shared<WorkerQueue>();
        try {
          threads.emplace_back(run_worker, services, key, queue);
        } catch (const std::system_error&) {
          services.log("[trello] automação: projeto=" + key + " erro=thread");
          queue->mark_ended();
        }
      }
      if (queue->send(event->command, event->moment)) break;
      // Only a queue without a thread gets here, so the closing loop below still reaches each
      // running worker.
      workers.erase(key);
    }
  }
  // Each worker finishes its queued events, then ends.
  for (auto& [key, queue] : workers) queue->close();
  for (auto& thread : threads) thread.join();
}

}  // namespace

nlohmann::ordered_json automation_outcome(const std::string& project, const std::string& kind, const std::string& list_id,
                                          const std::optional<std::string>& list_name, const std::optional<std::string>& error) {
  nlohmann::ordered_json out;
  out["project"] = project;
  out["kind"] = kind;
  out["listId"] = list_id;
  out["listName"] = list_name ? nlohmann::ordered_json(*list_name) : nlohmann::ordered_json();
  if (error) out["error"] = *error;
  return out;
}

std::function<void(const nlohmann::ordered_json&)> automation_notifier(AppHandle& app) {
  // Holds `app` by reference, so the handle must outlive every copy of this function, including
  // those in the workers.
  return [&app](const nlohmann::ordered_json& outcome) {
    const WindowRoute route = window_for_project(app, outcome["project"].get<std::string>());
    if (route.kind == WindowRoute::Kind::Window) app.emit_to(route.label, "trello://automation", outcome);
    else if (route.kind == WindowRoute::Kind::Unknown) app.emit_all("trello://automation", outcome);
  };
}

AutomationDispatcher::AutomationDispatcher(std::shared_ptr<AutomationFeed> feed, AutomationServices services)
    : feed_(std::move(feed)) {
  try {
    thread_ = std::thread(run_dispatcher, feed_, std::move(services));
  } catch (const std::system_error&) {
    // The local services were moved into the thread's arguments, so the log is taken from the
    // feed's copy; set_services must therefore come before construction.
    if (auto log = feed_->services(); log && log->log) log->log("[trello] automação: não foi possível iniciar o dispatcher");
  }
}

AutomationDispatcher::~AutomationDispatcher() {
  // Closing must come before the join, as the dispatcher could otherwise sit in its 24-hour wait.
  // The join also lasts through the events already handed to workers.
  feed_->close_receiver();
  if (thread_.joinable()) thread_.join();
}

void start_trello_automation(AppHandle& app, const std::shared_ptr<AutomationFeed>& feed) {
  AutomationServices services{app.state<Store>(), app.state<TrelloState>(), automation_notifier(app),
                              [](std::string_view line) { app_log(line); }};
  feed->set_services(services);
  app.states().add(std::make_shared<AutomationDispatcher>(feed, std::move(services)));
}

}  // namespace korvane
