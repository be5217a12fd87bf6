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

// Runs `step` `times` times on a thread of its own and answers how many steps ended before one
// took longer than `step_limit`. A busy machine makes the steps slow, never stuck: only a step
// that does not end at all fails. A stuck thread is left behind (owning what it uses) so the
// test fails instead of blocking the suite.
int steps_before_one_hangs(std::function<void()> step, int times, std::chrono::seconds step_limit) {
  struct Progress {
    std::mutex mutex;
    std::condition_variable changed;
    int done = 0;
  };
  auto progress = std::make_shared<Progress>();
  std::thread([step = std::move(step), times, progress] {
    for (int i = 0; i < times; ++i) {
      step();
      {
        std::lock_guard lock(progress->mutex);
        ++progress->done;
      }
      progress->changed.notify_all();
    }
  }).detach();
  std::unique_lock lock(progress->mutex);
  while (progress->done < times) {
    const int seen = progress->done;
    if (!progress->changed.wait_for(lock, step_limit, [&] { return progress->done > seen; })) break;
  }
  return progress->done;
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
    EXPECT_EQ(steps_before_one_hangs(server.start_and_stop, kTimes, std::chrono::seconds(60)), kTimes)
        << server.name << ": a stop right after the start hung";
}

}  // namespace
}  // namespace korvane
