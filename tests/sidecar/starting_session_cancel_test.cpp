// A cancel asked while a session's start is still on its way from the core waits for that
// start: the session then counts as cancelled when it ends, and the core gets the cancel after
// the start, never before it.
#include <algorithm>

#include <gtest/gtest.h>

#include "support/stand_in_core.h"
#include "trello/automation_feed.h"

namespace korvane::testing {
namespace {

using nlohmann::json;

const std::string kProject = "/tmp/korvane-starting-session";

// The core answers a session start only when the test makes it emit the start.
StandInCore core_with_held_starts() { return StandInCore(true, json{{"replies", {{"session.start", json::array()}}}}); }

json start_request(const std::string& id) {
  return {{"type", "session.start"}, {"sessionId", id}, {"project", kProject}, {"command", "chat"}, {"engine", "claude"}};
}
json cancel_request(const std::string& id) { return {{"type", "session.cancel"}, {"sessionId", id}, {"project", kProject}}; }
json emit(const json& line) { return {{"type", "sim.emit"}, {"line", line}}; }
json started(const std::string& id) {
  return {{"type", "session.started"}, {"sessionId", id}, {"session_id", "assistant-" + id}, {"project", kProject}, {"command", "chat"}};
}
json result(const std::string& id) {
  return {{"type", "session.result"}, {"sessionId", id}, {"session_id", "assistant-" + id}, {"project", kProject}, {"is_error", false}};
}

// The index of the first received line of `type` (and, when given, this `sessionId`); -1 when none.
long line_index(const std::vector<std::string>& lines, const std::string& type, const std::string& emitted = "") {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const json line = json::parse(lines[i]);
    if (line.value("type", "") != type) continue;
    if (emitted.empty() || line.value("line", json::object()).value("type", "") == emitted) return static_cast<long>(i);
  }
  return -1;
}

// The automation moments queued for this test's sessions, in order, until `count` came.
std::vector<std::uint8_t> moments(AutomationFeed& feed, std::size_t count) {
  std::vector<std::uint8_t> seen;
  while (seen.size() < count) {
    auto event = feed.receive(std::chrono::seconds(30));
    if (!event) break;
    seen.push_back(event->moment);
  }
  return seen;
}

TEST(StartingSessionCancel, ACancelBeforeTheStartArrivesIsSentAfterItAndTheSessionEndsAsFailed) {
  StandInCore core = core_with_held_starts();
  core.request(start_request("a"));
  core.request(cancel_request("a"));
  core.request(emit(started("a")));
  ASSERT_TRUE(core.wait_until([&] { return line_index(core.received_lines(), "session.cancel") >= 0; }));
  const auto lines = core.received_lines();
  EXPECT_GT(line_index(lines, "session.cancel"), line_index(lines, "sim.emit", "session.started"))
      << "the core hears the cancel only after it started the session";
  core.request(emit(result("a")));
  EXPECT_EQ(moments(*core.feed(), 2), (std::vector<std::uint8_t>{kMomentStarted, kMomentFailed}))
      << "the Trello automation sees a cancelled session, not a success";
}

TEST(StartingSessionCancel, ACancelForARefusedStartIsDroppedAndOneForARunningSessionGoesAtOnce) {
  StandInCore core = core_with_held_starts();
  core.request(start_request("refused"));
  core.request(cancel_request("refused"));
  core.request(emit(json{{"type", "session.blocked"}, {"sessionId", "refused"}, {"project", kProject}, {"reason", "sem plugin"}}));
  core.request(start_request("running"));
  core.request(emit(started("running")));
  ASSERT_TRUE(core.wait_event([](const RecordedEvent& e) { return e.payload.value("sessionId", "") == "running"; }));
  core.request(cancel_request("running"));
  std::vector<std::string> cancelled;
  const auto cancels = [&] {
    cancelled.clear();
    for (const auto& line : core.received_lines()) {
      const json parsed = json::parse(line);
      if (parsed.value("type", "") == "session.cancel") cancelled.push_back(parsed.value("sessionId", ""));
    }
    return std::find(cancelled.begin(), cancelled.end(), "running") != cancelled.end();
  };
  ASSERT_TRUE(core.wait_until(cancels));
  EXPECT_EQ(cancelled, std::vector<std::string>{"running"}) << "nothing runs to be cancelled for a refused start";
  core.request(emit(result("running")));
  EXPECT_EQ(moments(*core.feed(), 2), (std::vector<std::uint8_t>{kMomentStarted, kMomentFailed}));
}

}  // namespace
}  // namespace korvane::testing
