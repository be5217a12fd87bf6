#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "shell/loopback/loopback_host.h"
#include "support/asset_table_builder.h"
#include "support/git_servers.h"

namespace korvane {
namespace {

// Runs `step` on a thread of its own, `times` times or until `budget` has passed, and answers
// whether every step ended within `step_limit`. A busy machine makes the steps slow, never stuck:
// it runs fewer of them in the budget, and only a step that does not end at all fails. A stuck
// thread is left behind (owning what it uses) so the test fails instead of blocking the suite.
bool no_step_hangs(std::function<void()> step, int times, std::chrono::seconds step_limit,
                   std::chrono::seconds budget) {
  struct Progress {
    std::mutex mutex;
    std::condition_variable changed;
    int done = 0;
    bool finished = false;
  };
  auto progress = std::make_shared<Progress>();
  const auto deadline = std::chrono::steady_clock::now() + budget;
  std::thread([step = std::move(step), times, deadline, progress] {
    for (int i = 0; i < times && std::chrono::steady_clock::now() < deadline; ++i) {
      step();
      std::lock_guard lock(progress->mutex);
      ++progress->done;
      progress->changed.notify_all();
    }
    std::lock_guard lock(progress->mutex);
    progress->finished = true;
    progress->changed.notify_all();
  }).detach();
  std::unique_lock lock(progress->mutex);
  while (!progress->finished) {
    const int seen = progress->done;
    if (!progress->changed.wait_for(lock, step_limit, [&] { return progress->finished || progress->done > seen; }))
      return false;
  }
  return true;
}

TEST(ServerThread, EmbeddedServersStoppedRightAfterStartingAlwaysStop) {
  auto assets = std::make_shared<testing::BuiltAssetTable>(std::map<std::string, std::string>{{"/index.html", "<!doctype html>"}});
  const std::filesystem::path nowhere = std::filesystem::temp_directory_path();
  const struct {
    const char* name;
    std::function<void()> start_and_stop;
  } servers[] = {
      {"loopback host",
       [assets] {
         LoopbackHost host(assets->table(), WindowCapabilities::korvane(),
                           LoopbackOptions{random_token(), 0, "2.0.0", "script-src 'self'"});
         ASSERT_EQ(host.start(), std::nullopt);
         host.stop();
       }},
      {"git http server", [nowhere] { testing::GitHttpServer server(nowhere, testing::GitHttpServer::Mode::Serve); }},
  };
  constexpr int kTimes = 500;
  for (const auto& server : servers)
    EXPECT_TRUE(no_step_hangs(server.start_and_stop, kTimes, std::chrono::seconds(60), std::chrono::seconds(60)))
        << server.name << ": a stop right after the start hung";
}

}  // namespace
}  // namespace korvane
