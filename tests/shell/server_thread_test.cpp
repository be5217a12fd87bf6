#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "shell/loopback/loopback_host.h"
#include "support/asset_table_builder.h"
#include "support/git_servers.h"

namespace korvane {
namespace {

// Runs `work` on a thread of its own and answers whether it ended within `limit`; a hung run is
// left behind so the test fails instead of blocking the suite.
bool ends_within(std::function<void()> work, std::chrono::seconds limit) {
  auto done = std::make_shared<std::promise<void>>();
  auto ended = done->get_future();
  std::thread([work = std::move(work), done] {
    work();
    done->set_value();
  }).detach();
  return ended.wait_for(limit) == std::future_status::ready;
}

TEST(ServerThread, EmbeddedServersStoppedRightAfterStartingAlwaysStop) {
  testing::BuiltAssetTable assets{{{"/index.html", "<!doctype html>"}}};
  const std::filesystem::path nowhere = std::filesystem::temp_directory_path();
  const struct {
    const char* name;
    std::function<void()> start_and_stop;
  } servers[] = {
      {"loopback host",
       [&assets] {
         LoopbackHost host(assets.table(), WindowCapabilities::korvane(),
                           LoopbackOptions{random_token(), 0, "2.0.0", "script-src 'self'"});
         ASSERT_EQ(host.start(), std::nullopt);
         host.stop();
       }},
      {"git http server", [&nowhere] { testing::GitHttpServer server(nowhere, testing::GitHttpServer::Mode::Serve); }},
  };
  for (const auto& server : servers) {
    const bool ended = ends_within(
        [&server] {
          for (int i = 0; i < 500; ++i) server.start_and_stop();
        },
        std::chrono::seconds(120));
    ASSERT_TRUE(ended) << server.name << ": a stop right after the start hung";
  }
}

}  // namespace
}  // namespace korvane
