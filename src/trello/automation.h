#pragma once
// The card automation: one dispatcher thread reads the core link's events and hands each to a
// worker thread of its project, which moves the project's active card by the board's rules
// and tells the project's window with `trello://automation`.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "shell/app_handle.h"
#include "store/store.h"
#include "trello/automation_feed.h"
#include "trello/trello_state.h"

namespace korvane {

// `automation_notify`: the outcome goes to the window that shows its project; nowhere when
// none does; to every window only when the windows cannot be asked.
std::function<void(const nlohmann::ordered_json&)> automation_notifier(AppHandle& app);

// An `AutomationOutcome`; `list_name` null when not read, `error` absent when none.
nlohmann::ordered_json automation_outcome(const std::string& project, const std::string& kind, const std::string& list_id,
                                          const std::optional<std::string>& list_name, const std::optional<std::string>& error);

// The dispatcher thread `trello-automation`; it ends once the feed's receiver is closed, and
// its workers end after their queued events.
class AutomationDispatcher {
 public:
  AutomationDispatcher(std::shared_ptr<AutomationFeed> feed, AutomationServices services);
  ~AutomationDispatcher();  // closes the feed's receiver and waits for the dispatcher thread
  bool running() const { return thread_.joinable(); }

 private:
  std::shared_ptr<AutomationFeed> feed_;
  std::thread thread_;
};

// Set-up's part: the services into the feed, and the dispatcher started and registered.
void start_trello_automation(AppHandle& app, const std::shared_ptr<AutomationFeed>& feed);

}  // namespace korvane
