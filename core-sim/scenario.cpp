/*
 * Answers requests from a prepared JSON file instead of simulating them. from_environment loads
 * the file into a table of step arrays keyed by request type, and reply looks up the type of a
 * request there. It then performs the steps in order, at once or through the scheduler, filling
 * request fields into emitted values.
 */
#include "scenario.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace sim {

namespace {

Json substitute(const Json& value, const Json& request) {
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    // The whole text must be one placeholder: "${project}" has 10 characters, so the 7 after "${"
    // give the name. The field keeps its JSON type.
    if (text.size() > 3 && text.rfind("${", 0) == 0 && text.back() == '}') {
      std::string field = text.substr(2, text.size() - 3);
      return request.is_object() && request.contains(field) ? request[field] : Json();
    }
    return value;
  }
  if (value.is_object()) {
    Json copy = Json::object();
    for (const auto& [key, item] : value.items()) copy[key] = substitute(item, request);
    return copy;
  }
  if (value.is_array()) {
    Json copy = Json::array();
    for (const auto& item : value) copy.push_back(substitute(item, request));
    return copy;
  }
  return value;
}

void perform(const Json& step, const Json& request) {
  if (step.contains("emit")) out().line(substitute(step["emit"], request));
  if (step.contains("raw") && step["raw"].is_string()) out().raw(step["raw"].get<std::string>());
  if (step.contains("stderr") && step["stderr"].is_string()) out().chatter(step["stderr"].get<std::string>());
  // Output fields are handled first, so one step can write and then end the process.
  if (step.contains("exit")) _exit(step["exit"].is_number_integer() ? step["exit"].get<int>() : 1);
  if (step.contains("signal")) {
    // Restores the default action, so a SIGTERM handler cannot keep the process alive.
    std::signal(SIGTERM, SIG_DFL);
    kill(getpid(), text_of(step, "signal") == "TERM" ? SIGTERM : SIGKILL);
  }
}

}  // namespace

Scenario Scenario::from_environment() {
  Scenario scenario;
  const char* path = std::getenv("KORVANE_CORE_SCENARIO");
  if (!path || !*path) return scenario;
  std::ifstream file(path);
  // With exceptions turned off, broken JSON gives a value that fails the object check below.
  Json parsed = file ? Json::parse(file, nullptr, false) : Json();
  if (!parsed.is_object() || !parsed.contains("replies") || !parsed["replies"].is_object()) {
    out().chatter(std::string("cenário ilegível: ") + path);
    return scenario;
  }
  for (const auto& [type, steps] : parsed["replies"].items()) {
    if (steps.is_array()) scenario.replies_[type] = steps;
  }
  return scenario;
}

bool Scenario::reply(const Json& request, Scheduler& scheduler) const {
  auto found = replies_.find(text_of(request, "type"));
  if (found == replies_.end()) return false;
  int delay = 0;
  for (const auto& step : found->second) {
    if (!step.is_object()) continue;
    // Delays add up: 0, 100 and 50 run at 0, 100 and 150 ms. Steps at 0 run before reply returns.
    delay += step.value("delayMs", 0);
    if (delay == 0) perform(step, request);
    else scheduler.after(delay, [step, request] { perform(step, request); });
  }
  return true;
}

}  // namespace sim
