// The loopback host's event streams hand a page everything queued for it at once, and hold back
// a producer that waits for room while a stream is past its bound.
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "shell/loopback/event_streams.h"
#include "support/eventually.h"

namespace korvane::testing {
namespace {

TEST(EventStreams, AConnectionTakesEverythingQueuedInOrderAsEventFrames) {
  EventStreams streams;
  auto stream = streams.open("main");
  streams.publish("main", "core://event", "{\"n\":1}");
  streams.publish(std::nullopt, "core://down", "{}");
  streams.publish("other", "core://event", "{\"n\":2}");
  EXPECT_EQ(streams.next(*stream, std::chrono::seconds(1)),
            ": connected\n\nevent: core://event\ndata: {\"n\":1}\n\nevent: core://down\ndata: {}\n\n");
}

TEST(EventStreams, AProducerWaitsWhileAStreamIsPastItsBoundUntilItsConnectionTookIt) {
  EventStreams streams(64);
  auto stream = streams.open("main");
  streams.publish("main", "core://event", std::string(100, '1'));
  std::atomic<bool> through{false};
  auto producer = std::async(std::launch::async, [&] {
    streams.wait_for_room();
    through = true;
  });
  ASSERT_TRUE(streams.next(*stream, std::chrono::seconds(1)));
  EXPECT_TRUE(eventually([&] { return through.load(); }));
  streams.shut_down();  // a producer still waiting ends with the test
  producer.get();
}

TEST(EventStreams, AClosedStreamOrTheEndReleasesAWaitingProducer) {
  for (const bool close_stream : {true, false}) {
    EventStreams streams(64);
    auto stream = streams.open("main");
    streams.publish("main", "core://event", std::string(100, '1'));
    auto producer = std::async(std::launch::async, [&] { streams.wait_for_room(); });
    if (close_stream) streams.close(stream);
    else streams.shut_down();
    EXPECT_EQ(producer.wait_for(std::chrono::seconds(30)), std::future_status::ready) << close_stream;
  }
}

}  // namespace
}  // namespace korvane::testing
