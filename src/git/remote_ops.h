#pragma once
// Talking to the current branch's remote: fetch, pull, push, sync (pull then push) and
// publish a branch without upstream. Every network run has a time limit that kills git's whole
// process group; credential prompts are off, so git fails instead of waiting.

#include <string>

#include <nlohmann/json.hpp>

namespace korvane {

// Time limits in seconds; commands use the defaults, tests pass shorter ones.
struct RemoteTimeLimits {
  unsigned fetch = 30;
  unsigned pull = 120;
  unsigned push = 120;
};

nlohmann::ordered_json fetch_current(const std::string& root, const RemoteTimeLimits& limits = {});
nlohmann::ordered_json pull_current(const std::string& root, const RemoteTimeLimits& limits = {});
nlohmann::ordered_json push_current(const std::string& root, const RemoteTimeLimits& limits = {});
nlohmann::ordered_json sync_current(const std::string& root, const RemoteTimeLimits& limits = {});
nlohmann::ordered_json publish_current(const std::string& root, const RemoteTimeLimits& limits = {});

}  // namespace korvane
