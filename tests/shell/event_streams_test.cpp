// The loopback host's event streams hand a page everything queued for it at once; a stream past
// its bound keeps what follows in its own spill file, and a producer that waits for room is held
// back only by a spill past its bound.
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "shell/loopback/event_streams.h"
#include "support/eventually.h"
#include "support/file_tree.h"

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

TEST(EventStreams, AStreamWhoseConnectionTakesNothingHoldsBackNoOtherStream) {
  EventStreams streams(64);
  auto slow = streams.open("a");
  auto other = streams.open("b");
  std::string sent;
  for (int i = 0; i < 100; ++i) {
    const std::string payload = "{\"n\":" + std::to_string(i) + "}";
    streams.publish("a", "core://event", payload);
    sent += "event: core://event\ndata: " + payload + "\n\n";
  }
  auto producer = std::async(std::launch::async, [&] { streams.wait_for_room(); });
  const bool through = producer.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  if (!through) streams.shut_down();  // the producer still waiting ends with the test
  EXPECT_TRUE(through) << "the producer waited for a page that is only slow";
  streams.publish("b", "core://event", "{}");
  EXPECT_EQ(streams.next(*other, std::chrono::seconds(1)), ": connected\n\nevent: core://event\ndata: {}\n\n");
  std::string received;
  while (received.size() < sent.size() + 13) {
    auto frames = streams.next(*slow, std::chrono::seconds(1));
    ASSERT_TRUE(frames && !frames->empty());
    received += *frames;
  }
  EXPECT_EQ(received, ": connected\n\n" + sent);
}

TEST(EventStreams, AProducerWaitsWhileAStreamsSpillIsPastItsBoundUntilItsConnectionTookIt) {
  FileTree folder;
  EventStreams streams(64, 64, folder.root());
  auto stream = streams.open("main");
  streams.publish("main", "core://event", std::string(100, '1'));
  std::atomic<bool> through{false};
  auto producer = std::async(std::launch::async, [&] {
    streams.wait_for_room();
    through = true;
  });
  EXPECT_FALSE(through.load());
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(streams.next(*stream, std::chrono::seconds(1)));
  EXPECT_TRUE(eventually([&] { return through.load(); }));
  streams.shut_down();  // a producer still waiting ends with the test
  producer.get();
}

TEST(EventStreams, AClosedStreamOrTheEndReleasesAWaitingProducer) {
  FileTree folder;
  for (const bool close_stream : {true, false}) {
    EventStreams streams(64, 64, folder.root());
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
