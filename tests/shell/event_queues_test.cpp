// Events wait for a window's page in a queue of their own and go over in batches, in order,
// while a producer that waits for room is held back by a queue past its bound.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "shell/event_queues.h"
#include "support/eventually.h"

namespace korvane::testing {
namespace {

// Takes batches for `label` until none is left, marking each taken at once; answers them joined.
std::string drain(EventQueues& queues, const std::string& label) {
  std::string all;
  while (auto batch = queues.take(label)) {
    for (const std::string& event : batch->events) all += event;
    queues.taken(label, batch->ticket);
  }
  return all;
}

TEST(EventQueues, BatchesJoinWholeEventsInOrderUpToTheBatchSize) {
  EventQueues queues(1024, 10);
  queues.open("main");
  queues.add("main", "aaaa", false);
  queues.add("main", "bbbb", false);
  queues.add("main", "cccc", false);
  queues.add("main", "a whole event longer than a batch", false);
  queues.add("main", "d", false);
  std::vector<std::string> batches;
  while (auto batch = queues.take("main")) {
    EXPECT_FALSE(queues.take("main")) << "a second batch while the first is with the page";
    std::string joined;
    for (const std::string& event : batch->events) joined += event;
    batches.push_back(joined);
    queues.taken("main", batch->ticket);
  }
  EXPECT_EQ(batches, (std::vector<std::string>{"aaaabbbb", "cccc", "a whole event longer than a batch", "d"}));
  EXPECT_EQ(queues.bytes("main"), 0u);
}

TEST(EventQueues, EventsGoToTheirWindowOrToEveryOpenWindow) {
  EventQueues queues;
  queues.open("main");
  queues.open("w2");
  queues.add("w2", "1;", false);
  queues.add(std::nullopt, "2;", false);
  queues.add("gone", "3;", false);
  queues.add("main", "4;", false);
  EXPECT_EQ(drain(queues, "main"), "2;4;");
  EXPECT_EQ(drain(queues, "w2"), "1;2;");
  EXPECT_FALSE(queues.take("gone"));
}

TEST(EventQueues, AWindowIsReadyWhenIdleOrForAnEventNeededAtOnce) {
  struct Step {
    const char* name;
    bool at_once;
    bool ready;
  };
  EventQueues queues;
  queues.open("main");
  const Step before_a_batch[] = {
      {"the first event", false, true},
      {"a paced event behind it", false, false},
      {"an event needed at once", true, true},
  };
  for (const Step& step : before_a_batch)
    EXPECT_EQ(!queues.add("main", "x", step.at_once).empty(), step.ready) << step.name;
  EXPECT_TRUE(queues.waiting_at_once("main"));
  auto batch = queues.take("main");
  ASSERT_TRUE(batch);
  EXPECT_FALSE(queues.waiting_at_once("main"));
  EXPECT_TRUE(queues.add("main", "y", true).empty()) << "a batch is with the page: its answer hands the next";
  queues.taken("main", batch->ticket);
  EXPECT_TRUE(queues.waiting("main"));
  EXPECT_TRUE(queues.waiting_at_once("main"));
}

TEST(EventQueues, AProducerWaitsWhileAQueueIsPastItsBoundUntilThePageTookIt) {
  EventQueues queues(100, 60);
  queues.open("main");
  queues.add("main", std::string(60, 'a'), false);
  queues.add("main", std::string(60, 'b'), false);
  auto first = queues.take("main");
  ASSERT_TRUE(first);
  EXPECT_EQ(queues.bytes("main"), 120u) << "the batch with the page still counts";

  std::atomic<bool> through{false};
  auto producer = std::async(std::launch::async, [&] {
    queues.wait_for_room();
    through = true;
  });
  queues.taken("main", first->ticket);
  EXPECT_TRUE(eventually([&] { return through.load(); }));
  EXPECT_EQ(queues.bytes("main"), 60u);
  queues.shut_down();  // a producer still waiting ends with the test
  producer.get();
}

TEST(EventQueues, ClosingTheWindowOrShuttingDownReleasesAWaitingProducer) {
  for (const bool close_window : {true, false}) {
    EventQueues queues(10);
    queues.open("main");
    queues.add("main", std::string(20, 'a'), false);
    auto producer = std::async(std::launch::async, [&] { queues.wait_for_room(); });
    if (close_window) queues.close("main");
    else queues.shut_down();
    EXPECT_EQ(producer.wait_for(std::chrono::seconds(30)), std::future_status::ready) << close_window;
    EXPECT_FALSE(queues.take("main"));
  }
}

TEST(EventQueues, AnAnswerForABatchOfAClosedWindowChangesNothingLater) {
  EventQueues queues;
  queues.open("main");
  queues.add("main", "old", false);
  auto old_batch = queues.take("main");
  ASSERT_TRUE(old_batch);
  queues.close("main");
  queues.open("main");
  queues.add("main", "new", false);
  auto new_batch = queues.take("main");
  ASSERT_TRUE(new_batch);
  queues.taken("main", old_batch->ticket);
  EXPECT_EQ(queues.bytes("main"), 3u) << "the new batch is still with the page";
  queues.taken("main", new_batch->ticket);
  EXPECT_EQ(queues.bytes("main"), 0u);
}

}  // namespace
}  // namespace korvane::testing
