// The core's reader under load and when a line's handling fails: it waits for the pages rather
// than holding what they have not taken, it goes on past a line that failed, and its end always
// reports the core as down.
#include <gtest/gtest.h>

#include <atomic>
#include <new>

#include "shell/app_handle.h"
#include "shell/event_queues.h"
#include "sidecar/core_process.h"
#include "sidecar/sidecar_state.h"
#include "support/command_harness.h"
#include "support/eventually.h"
#include "support/temp_env.h"

namespace korvane::testing {
namespace {

using nlohmann::json;

// The stand-in core through the real core link, over the given window system.
class CoreOver {
 public:
  explicit CoreOver(Shell& shell) : app_(shell, runtime_) {
    env_.set("KORVANE_CORE_SCENARIO", std::nullopt);
    env_.set("KORVANE_CORE_LOG", std::nullopt);
    state_ = std::make_shared<SidecarState>((env_.root() / "harness").string(), env_.data_dir().string());
    state_->core_executable = std::string(KORVANE_BUILD_DIR) + "/korvane-core";
    app_.states().add(state_);
    auto error = spawn_core(app_, state_);
    EXPECT_FALSE(error) << *error;
  }
  ~CoreOver() {
    shutdown_core(*state_);
    runtime_.wait_idle();
  }

  void request(const json& payload) { EXPECT_FALSE(write_core_line(*state_, payload.dump())); }
  SidecarState& state() { return *state_; }

 private:
  TempEnv env_;
  TaskRuntime runtime_;
  AppHandle app_;
  std::shared_ptr<SidecarState> state_;
};

// A window system whose handling of a core event holding "boom" fails as an allocation does.
class FailingShell : public FakeShell {
 public:
  void emit(const EventTarget& target, const std::string& name, const std::string& payload_json) override {
    if (payload_json.find("boom") != std::string::npos) throw std::bad_alloc();
    FakeShell::emit(target, name, payload_json);
  }
};

std::vector<std::string> event_texts(const FakeShell& shell) {
  std::vector<std::string> texts;
  for (const auto& event : shell.events()) texts.push_back(event.name + " " + event.payload.dump());
  return texts;
}

TEST(CoreReader, ALineWhoseHandlingFailsIsThatLinesTransportErrorAndTheReaderGoesOn) {
  FailingShell shell;
  CoreOver core(shell);
  core.request({{"type", "sim.raw"}, {"text", "{\"type\":\"t1\"}\n{\"type\":\"boom\"}\n{\"type\":\"t2\"}\n"}});
  ASSERT_TRUE(eventually([&] { return event_texts(shell).size() >= 4; })) << ::testing::PrintToString(event_texts(shell));
  auto texts = event_texts(shell);
  EXPECT_EQ(texts[1], "core://event {\"type\":\"t1\"}");
  EXPECT_EQ(texts[2], "core://event {\"context\":\"transport\",\"message\":\"linha inválida do sidecar: falha ao tratar a "
                      "linha: std::bad_alloc\",\"type\":\"error\"}");
  EXPECT_EQ(texts[3], "core://event {\"type\":\"t2\"}");
}

TEST(CoreReader, TheCoreIsReportedDownWhenItsLastLineFails) {
  FailingShell shell;
  CoreOver core(shell);
  core.request({{"type", "sim.raw"}, {"text", "{\"type\":\"boom\"}"}});
  core.request({{"type", "sim.exit"}, {"code", 4}});
  ASSERT_TRUE(eventually([&] {
    for (const auto& event : shell.events())
      if (event.name == "core://down") return true;
    return false;
  }));
  auto texts = event_texts(shell);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "core://down {\"code\":4,\"restarting\":true,\"restarts\":1,\"signal\":null}"),
            texts.end())
      << ::testing::PrintToString(texts);
}

// A window system whose page takes the events of window `main` only when the test hands them.
class SlowPageShell : public FakeShell {
 public:
  static constexpr std::size_t kBound = 256 * 1024;
  static constexpr std::size_t kSpillBound = 1024 * 1024;
  SlowPageShell() { queues.open("main"); }
  void emit(const EventTarget& target, const std::string& name, const std::string& payload) override {
    add(target, name, payload, true);
  }
  void emit_paced(const EventTarget& target, const std::string& name, const std::string& payload) override {
    add(target, name, payload, false);
  }
  void wait_for_event_room() override { queues.wait_for_room(); }

  EventQueues queues{kBound, 64 * 1024, kSpillBound};
  std::atomic<long> run_logs{0};  // queued so far

 private:
  void add(const EventTarget& target, const std::string& name, const std::string& payload, bool at_once) {
    if (payload.find("\"run.log\"") != std::string::npos) ++run_logs;
    queues.add(target.label, name + " " + payload + "\n", at_once);
  }
};

TEST(CoreReader, AFloodWaitsForThePageOnceItsQueueAndItsSpillAreFull) {
  constexpr long kLines = 20000;
  SlowPageShell shell;
  CoreOver core(shell);
  core.request({{"type", "sim.flood"}, {"count", kLines}, {"bytes", 1000}});
  // The page takes a batch only once the spill is past its bound (or the flood has all been
  // queued): a reader that did not wait would be far past it by then.
  long taken_lines = 0;
  std::size_t most_held = 0, most_spilled = 0;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (taken_lines < kLines && std::chrono::steady_clock::now() < limit) {
    const std::size_t spilled = shell.queues.spilled_bytes("main");
    most_held = std::max(most_held, shell.queues.bytes("main"));
    most_spilled = std::max(most_spilled, spilled);
    if (spilled <= SlowPageShell::kSpillBound && shell.run_logs.load() < kLines) {
      std::this_thread::yield();
      continue;
    }
    auto batch = shell.queues.take("main");
    if (!batch) continue;
    for (const std::string& event : batch->events)
      if (event.find("\"run.log\"") != std::string::npos) ++taken_lines;
    shell.queues.taken("main", batch->ticket);
  }
  shell.queues.shut_down();  // a reader still waiting for room ends with the test
  EXPECT_EQ(taken_lines, kLines);
  EXPECT_LE(most_held, SlowPageShell::kBound) << "bytes held in memory for the page";
  // Past the bound by at most the lines one read of the pipe completed.
  EXPECT_LE(most_spilled, SlowPageShell::kSpillBound + 80 * 1024) << "bytes spilled for the page";
}

}  // namespace
}  // namespace korvane::testing
