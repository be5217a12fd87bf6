#pragma once
// The test host never opens a browser, shows a popup or plays a sound: when this state is
// registered, those desktop effects are recorded here instead, in order, and the host's test
// controls answer them.

#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvane {

class RecordedEffects {
 public:
  void opened(const std::string& url);
  void popup(const std::string& title, const std::string& body);
  void sound(const std::string& file);

  // The addresses asked to be opened, as a JSON list.
  nlohmann::json opened_list() const;
  // {"popups": [{"title", "body"}], "sounds": [<the file played>]}.
  nlohmann::ordered_json notifications() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
  nlohmann::ordered_json popups_ = nlohmann::ordered_json::array();
  std::vector<std::string> sounds_;
};

}  // namespace korvane
