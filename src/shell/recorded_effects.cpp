/*
 * Appends each requested effect to its own list and answers the lists as JSON copies. One mutex
 * guards all three, so recording and reading may happen on different threads.
 */
#include "shell/recorded_effects.h"

namespace korvane {

void RecordedEffects::opened(const std::string& url) {
  std::lock_guard lock(mutex_);
  opened_.push_back(url);
}

void RecordedEffects::popup(const std::string& title, const std::string& body) {
  std::lock_guard lock(mutex_);
  popups_.push_back(nlohmann::ordered_json{{"title", title}, {"body", body}});
}

void RecordedEffects::sound(const std::string& file) {
  std::lock_guard lock(mutex_);
  sounds_.push_back(file);
}

nlohmann::json RecordedEffects::opened_list() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

// Both lists are copied under one lock, so they show the same moment; with nothing recorded, both
// are empty arrays.
nlohmann::ordered_json RecordedEffects::notifications() const {
  std::lock_guard lock(mutex_);
  nlohmann::ordered_json answer;
  answer["popups"] = popups_;
  answer["sounds"] = sounds_;
  return answer;
}

}  // namespace korvane
