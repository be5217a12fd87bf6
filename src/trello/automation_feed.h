#pragma once
// What the core link tells the Trello automation: the marks of running sessions, and a queue of
// moments (a command started, succeeded or failed in a project) that the automation reads.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace korvane {

class Store;
class TrelloState;

// What the automation and `trello_move_active_card` use besides the events; set once by set-up.
struct AutomationServices {
  std::shared_ptr<Store> store;
  std::shared_ptr<TrelloState> trello;
  std::function<void(const nlohmann::ordered_json&)> notify;  // sends one `AutomationOutcome`
  std::function<void(std::string_view)> log;
};

// The core link's note about one running session, keyed by its `sessionId`.
struct SessionMark {
  std::uint8_t busy = 0;              // a turn is running
  std::uint8_t cancel_requested = 0;  // the user asked to cancel or end it mid-turn
  std::uint8_t kind = 0;              // 0 init, 1 planning, 2 ai-context, 3 chat
};

inline constexpr std::uint8_t kCommandRun = 4;
inline constexpr std::uint8_t kMomentStarted = 0;
inline constexpr std::uint8_t kMomentSucceeded = 1;
inline constexpr std::uint8_t kMomentFailed = 2;

struct AutomationEvent {
  std::string project;   // the project or worktree path of the core message
  std::uint8_t command;  // 0 init, 1 planning, 2 ai-context, 3 chat, 4 run
  std::uint8_t moment;   // 0 started, 1 succeeded, 2 failed
  bool operator==(const AutomationEvent&) const = default;
};

class AutomationFeed {
 public:
  using Marks = std::map<std::string, SessionMark>;

  // The session marks under their lock, for one look or update.
  class MarksLock {
   public:
    MarksLock(std::mutex& mutex, Marks& marks) : lock_(mutex), marks_(marks) {}
    Marks* operator->() { return &marks_; }
    Marks& operator*() { return marks_; }

   private:
    std::unique_lock<std::mutex> lock_;
    Marks& marks_;
  };

  MarksLock lock_marks() { return MarksLock(marks_mutex_, marks_); }
  void clear_marks();

  // Queues an event; never waits. Dropped once the receiver is gone.
  void send(AutomationEvent event);
  // The next event, waiting at most `wait` for one; none when nothing came.
  std::optional<AutomationEvent> receive(std::chrono::milliseconds wait);
  // The receiver stops; later events are dropped.
  void close_receiver();
  bool receiver_closed() const;

  void set_services(AutomationServices services);
  // The services; none before set-up gave them.
  std::optional<AutomationServices> services() const;

 private:
  std::mutex marks_mutex_;
  Marks marks_;
  mutable std::mutex queue_mutex_;
  std::condition_variable queue_changed_;
  std::deque<AutomationEvent> queue_;
  bool receiver_closed_ = false;
  mutable std::mutex services_mutex_;
  std::optional<AutomationServices> services_;
};

}  // namespace korvane
