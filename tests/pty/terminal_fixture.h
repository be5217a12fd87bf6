#pragma once
// A command harness with the terminal registry, a store whose cached search path terminals
// get, an isolated home and /bin/sh as the user's shell, and readers for what one terminal
// sent to its window.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "pty/pty_registry.h"
#include "store/prefs.h"
#include "support/command_harness.h"
#include "support/eventually.h"
#include "support/temp_store.h"

namespace korvane::testing {

class TerminalTest : public ::testing::Test {
 protected:
  TerminalTest() {
    env.set("SHELL", "/bin/sh");
    harness.add_state(registry);
    harness.add_state(temp_store.shared());
    EXPECT_TRUE(write_pref(temp_store.store(), "path_cache", search_path));
  }

  // Opens a terminal with `pty_open` from `window` with `options` (a PtyOpenOptions object);
  // answers the id or the error text.
  std::variant<std::uint64_t, std::string> open(const nlohmann::json& options, const std::string& window = "main") {
    auto answer = harness.call("pty_open", {{"options", options}}, window);
    if (!answer.ok()) return answer.data;
    return answer.json().get<std::uint64_t>();
  }
  std::uint64_t open_ok(const nlohmann::json& options, const std::string& window = "main") {
    auto opened = open(options, window);
    if (auto* error = std::get_if<std::string>(&opened)) ADD_FAILURE() << "pty_open failed: " << *error;
    return std::holds_alternative<std::uint64_t>(opened) ? std::get<std::uint64_t>(opened) : 0;
  }
  // A command line run by the shell in the home folder.
  std::uint64_t run(const std::string& cmd, nlohmann::json extra = nlohmann::json::object()) {
    extra["cwd"] = env.home().string();
    extra["cmd"] = cmd;
    return open_ok(extra);
  }

  // The text of every data event of terminal `id`, in order.
  std::string output(std::uint64_t id) const {
    std::string text;
    for (const auto& e : harness.events())
      if (e.name == "pty://data/" + std::to_string(id)) text += e.payload.get<std::string>();
    return text;
  }
  std::vector<RecordedEvent> events_of(std::uint64_t id) const {
    std::vector<RecordedEvent> out;
    const std::string data = "pty://data/" + std::to_string(id), exit = "pty://exit/" + std::to_string(id);
    for (const auto& e : harness.events())
      if (e.name == data || e.name == exit) out.push_back(e);
    return out;
  }
  std::vector<int> exit_codes(std::uint64_t id) const {
    std::vector<int> codes;
    for (const auto& e : harness.events())
      if (e.name == "pty://exit/" + std::to_string(id)) codes.push_back(e.payload.at("code").get<int>());
    return codes;
  }
  bool exited(std::uint64_t id) const { return !exit_codes(id).empty(); }
  bool output_has(std::uint64_t id, const std::string& text) const {
    return output(id).find(text) != std::string::npos;
  }

  TempStore temp_store;
  TempEnv& env = temp_store.env();
  std::string search_path = "/usr/local/bin:/usr/bin:/bin";
  CommandHarness harness;
  std::shared_ptr<PtyRegistry> registry = std::make_shared<PtyRegistry>();
};

}  // namespace korvane::testing
