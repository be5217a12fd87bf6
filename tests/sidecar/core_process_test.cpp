// The core process through the real core link and the stand-in core: what it receives, how its
// output is framed and forwarded, restarts, and the exit step.
#include <csignal>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/process_liveness.h"
#include "sidecar/core_input_watch.h"
#include "sidecar/core_process.h"
#include "sidecar/sidecar_state.h"
#include "support/stand_in_core.h"
#include "support/stopped_core_input.h"

namespace korvane::testing {
namespace {

using nlohmann::json;

std::vector<json> core_events(CommandHarness& harness) {
  std::vector<json> events;
  for (const auto& event : harness.events())
    if (event.name == "core://event") events.push_back(event.payload);
  return events;
}

TEST(CoreProcess, CoreInitComesFirstAndRequestsArriveWithSortedKeys) {
  StandInCore core;
  // The keys are sent out of order and must arrive sorted, with "ç" left as UTF-8 and not escaped.
  core.request({{"type", "project.stack"}, {"project", "/tmp/p"}, {"b", 1}, {"a", "ç"}});
  auto lines = core.wait_received(2);
  ASSERT_GE(lines.size(), 2u);
  // `core.init` is compared as exact text and has its own key order, with `type` first, so the
  // sorting of requests does not apply to it.
  EXPECT_EQ(lines[0], "{\"type\":\"core.init\",\"harnessRoot\":\"" + core.sidecar()->harness_root + "\",\"dataDir\":\"" +
                          core.sidecar()->data_dir + "\"}");
  EXPECT_EQ(lines[1], "{\"a\":\"ç\",\"b\":1,\"project\":\"/tmp/p\",\"type\":\"project.stack\"}");

  std::ifstream env_file(core.log_path().string() + ".env");
  json env = json::parse(env_file)["env"];
  EXPECT_EQ(env["KORVANE_HARNESS_ROOT"], core.sidecar()->harness_root);
  EXPECT_EQ(env["KORVANE_DATA_DIR"], core.sidecar()->data_dir);
  EXPECT_TRUE(env.contains("PATH"));
  EXPECT_TRUE(core.wait_core_event("core.ready"));
}

TEST(CoreProcess, RefusesPayloadsWithoutATextType) {
  StandInCore core;
  for (const char* payload : {"[]", "\"text\"", "{\"type\":5}", "{}", "null"}) {
    // The payload is inserted as raw text so that values that are not objects reach the command
    // unchanged.
    Answer answer = core.harness().call_text("core_request", std::string("{\"payload\":") + payload + "}");
    // A null payload must be refused too, but the wording is left open, since it need not be the
    // message the other payloads get.
    if (std::string(payload) == "null") {
      EXPECT_FALSE(answer.ok()) << payload;
      continue;
    }
    EXPECT_EQ(answer.error(), "payload precisa ser um objeto com campo `type`") << payload;
  }
  // A valid request follows the refused ones. Finding it directly after `core.init`, with two
  // lines in all, shows that none of the refused payloads was passed to the core.
  core.request({{"type", "init.unwatch"}, {"project", "/p"}});
  auto lines = core.wait_received(2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "{\"project\":\"/p\",\"type\":\"init.unwatch\"}");
}

TEST(CoreProcess, FramesWhatTheCoreWritesWhateverTheChunks) {
  StandInCore core;
  ASSERT_TRUE(core.wait_core_event("core.ready"));
  // `core.ready` is removed so that the first line written below is at index 0.
  core.harness().clear_events();
  // The text mixes a CRLF ending, blank lines, spaces before a value and a line that is not JSON.
  // It ends in the middle of an object, which the second `sim.raw` completes as t3.
  core.request({{"type", "sim.raw"}, {"text", "{\"type\":\"t1\"}\r\n\n   \n  {\"type\":\"t2\"}\nnot json\n{\"type\":"}});
  // Standard error is written between the two halves of t3, so mixing it into the output would
  // break that line.
  core.request({{"type", "sim.stderr"}, {"text", "chatter on standard error"}});
  core.request({{"type", "sim.raw"}, {"text", "\"t3\"}\n[1,2]\n"}});
  // Five events are due: t1, t2, the transport error, t3 and the array. Blank lines produce
  // nothing.
  ASSERT_TRUE(core.wait_until([&] { return core_events(core.harness()).size() >= 5; }));
  auto events = core_events(core.harness());
  EXPECT_EQ(events[0], json({{"type", "t1"}}));
  EXPECT_EQ(events[1], json({{"type", "t2"}}));
  EXPECT_EQ(events[2]["type"], "error");
  EXPECT_EQ(events[2]["context"], "transport");
  EXPECT_EQ(events[2]["message"].get<std::string>().rfind("linha inválida do sidecar: ", 0), 0u);
  EXPECT_EQ(events[3], json({{"type", "t3"}}));
  EXPECT_EQ(events[4], json::array({1, 2}));
  for (const auto& event : core.harness().events()) EXPECT_FALSE(event.label.has_value()) << "no project: every window";
}

TEST(CoreProcess, AMultiMegabyteLineArrivesWhole) {
  StandInCore core;
  std::string big(2 * 1024 * 1024, 'z');
  // The text travels to the core inside the request and back in its output, so both directions
  // have to carry 2 MiB without cutting it.
  core.request({{"type", "sim.emit"}, {"line", {{"type", "run.log"}, {"line", big}}}});
  auto event = core.wait_core_event("run.log");
  ASSERT_TRUE(event);
  EXPECT_EQ(event->payload["line"].get<std::string>().size(), big.size());
}

TEST(CoreProcess, HandlesAFinalLineWithoutLineFeedBeforeTheTermination) {
  StandInCore core;
  ASSERT_TRUE(core.wait_core_event("core.ready"));
  core.request({{"type", "sim.raw"}, {"text", "  {\"type\":\"last\"}  "}});
  core.request({{"type", "sim.exit"}, {"code", 3}});
  auto down = core.wait_event([](const RecordedEvent& e) { return e.name == "core://down"; });
  ASSERT_TRUE(down);
  // This first termination already counts as one restart. A normal exit fills `code` and leaves
  // `signal` null.
  EXPECT_EQ(down->payload.dump(), "{\"code\":3,\"restarting\":true,\"restarts\":1,\"signal\":null}");
  bool last_before_down = false;
  // The walk stops at the down event, so a last line that was forwarded after it would not be
  // found.
  for (const auto& event : core.harness().events()) {
    if (event.name == "core://down") break;
    if (event.name == "core://event" && event.payload.value("type", "") == "last") last_before_down = true;
  }
  EXPECT_TRUE(last_before_down);
}

TEST(CoreProcess, RestartsFiveTimesThenStaysDown) {
  StandInCore core;
  std::vector<json> downs;
  // Rebuilds the list on each poll, so once the wait ends `downs` holds the payloads that the
  // checks below read.
  auto count_downs = [&] {
    downs.clear();
    for (const auto& event : core.harness().events())
      if (event.name == "core://down") downs.push_back(event.payload);
    return downs.size();
  };
  // Six terminations go one past the limit: the first five report `restarting` true and the sixth
  // false, while `restarts` goes on to 6.
  for (std::size_t n = 1; n <= 6; ++n) {
    // The request that ends the core must reach a running one, so each round waits for the restart
    // first.
    ASSERT_TRUE(core.wait_until([&] { return core_liveness(*core.sidecar()); })) << "start " << n;
    // The second round ends by a signal and the others by an exit code equal to the round. That is
    // why `downs[1]` has SIGKILL and no code, and `downs[2]` has code 3 and no signal.
    if (n == 2) core.request({{"type", "sim.signal"}, {"signal", "KILL"}});
    else core.request({{"type", "sim.exit"}, {"code", static_cast<int>(n)}});
    ASSERT_TRUE(core.wait_until([&] { return count_downs() == n; })) << "termination " << n;
    EXPECT_EQ(downs.back()["restarts"], n);
    EXPECT_EQ(downs.back()["restarting"], n < 6);
  }
  EXPECT_EQ(downs[1]["code"], nullptr);
  EXPECT_EQ(downs[1]["signal"], SIGKILL);
  EXPECT_EQ(downs[2]["code"], 3);
  EXPECT_EQ(downs[2]["signal"], nullptr);

  Answer status = core.harness().call("core_status");
  EXPECT_EQ(status.data, "{\"up\":false,\"restarts\":6,\"harnessRoot\":\"" + core.sidecar()->harness_root +
                             "\",\"dataDir\":\"" + core.sidecar()->data_dir + "\"}");
  Answer refused = core.harness().call("core_request", {{"payload", {{"type", "init.unwatch"}}}});
  EXPECT_EQ(refused.error(), "sidecar indisponível");
  // Six starts with two lines each make 12; the request refused just before would have been a
  // thirteenth.
  EXPECT_EQ(core.received_lines().size(), 12u) << "each of the six starts got core.init and one control";
}

TEST(CoreProcess, ExitSendsCancelAllAndKillsTheWholeGroup) {
  StandInCore core;
  // The child is a separate process started by the core. If the exit killed the core's process
  // alone, this one would live on.
  core.request({{"type", "sim.child"}});
  auto child = core.wait_core_event("sim.child");
  ASSERT_TRUE(child);
  const auto pid = child->payload["pid"].get<long long>();
  ASSERT_TRUE(process_alive(pid));

  auto core_pid = stand_in_core_pid(core.log_path());
  ASSERT_TRUE(core_pid);
  // While the core's input is held, what `shutdown_core` writes stays unread, so the test can
  // compare it whole. It must be held before the shutdown starts.
  StoppedCoreInput core_input(*core_pid);
  ASSERT_TRUE(core_input.held());

  shutdown_core(*core.sidecar());
  EXPECT_EQ(core_input.unread(), "{\"type\":\"core.cancelAll\"}\n") << "the cancel is the core's last input";
  EXPECT_TRUE(core.wait_until([&] { return !process_alive(pid); })) << "the core's child outlived the exit";
  auto down = core.wait_event([](const RecordedEvent& e) { return e.name == "core://down"; });
  ASSERT_TRUE(down);
  // A first termination is normally followed by a restart, so false here shows that the exit step
  // has switched restarting off.
  EXPECT_EQ(down->payload["restarting"], false);
  EXPECT_FALSE(core_liveness(*core.sidecar()));
}

TEST(CoreProcess, WritingNeverWaitsForACoreThatStoppedReading) {
  StandInCore core;
  core.request({{"type", "sim.mode"}, {"stopReading", true}});
  std::string text(64 * 1024, 'q');
  // Sixteen requests of 64 KiB make 1 MiB. If a write waited for the core, one of these calls
  // would not return and the test would hang before its last line.
  for (int i = 0; i < 16; ++i) core.request({{"type", "init.unwatch"}, {"project", text}});
  SUCCEED() << "1 MiB queued for a core that reads nothing, and every call answered";
}

// A core that reads takes its input; one that stops reading is reported to every window once its
// input has waited untaken for a while, and a core that ends takes that report back.
TEST(CoreProcess, WindowsHearWhenTheCoreTakesNoneOfItsInputAndWhenThatEnds) {
  StandInCore core;
  // The watch gets a threshold of two seconds, so the report below comes after that much waiting
  // by input nobody takes.
  CoreInputWatch watch(core.harness().app(), core.sidecar(), std::chrono::seconds(2));
  const auto input_reports = [&] {
    std::vector<json> reports;
    for (const auto& event : core.harness().events())
      if (event.name == "core://input") reports.push_back(event.payload);
    return reports;
  };
  // The three answers show that the core is taking its input, and the later check of the reports
  // shows that nothing was reported meanwhile.
  for (int i = 0; i < 3; ++i) core.request({{"type", "sim.emit"}, {"line", {{"type", "probe"}, {"n", i}}}});
  ASSERT_TRUE(core.wait_until([&] { return core_events(core.harness()).size() >= 3; }));

  core.request({{"type", "sim.mode"}, {"stopReading", true}});
  // Five lines are `core.init`, the three emits and the mode change. Waiting for them makes sure
  // that the core has taken the order to stop reading before more is sent.
  ASSERT_TRUE(core.wait_received(5).size() >= 5);
  // This request is the one left untaken; the report needs input that is waiting, not just a core
  // that has stopped reading.
  core.request({{"type", "init.unwatch"}, {"project", "/tmp/p"}});
  ASSERT_TRUE(core.wait_until([&] { return !input_reports().empty(); }));
  // Comparing the whole list also fails on a repeated report: one stall gives one message.
  EXPECT_EQ(input_reports(), (std::vector<json>{json{{"taking", false}}})) << "a core that read its input was never reported";

  auto pid = stand_in_core_pid(core.log_path());
  ASSERT_TRUE(pid);
  ::kill(*pid, SIGKILL);
  // Ending the core must bring a second report with `taking` true, or the windows would go on
  // showing a stall that is over.
  ASSERT_TRUE(core.wait_until([&] { return input_reports().size() >= 2; }));
  EXPECT_EQ(input_reports().back(), (json{{"taking", true}}));
}

}  // namespace
}  // namespace korvane::testing
