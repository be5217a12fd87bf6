// Events wait for a window's page in a queue of their own and go over in batches, in order; a
// queue past its bound keeps what follows in its own spill file, so a producer is held back only
// by a spill past its bound (or by a queue past its bound when no spill can be written).
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "shell/event_queues.h"
#include "support/eventually.h"
#include "support/file_tree.h"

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

// Whether `wait_for_room` returns within the limit.
bool room_at_once(EventQueues& queues) {
  auto producer = std::async(std::launch::async, [&] { queues.wait_for_room(); });
  const bool through = producer.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  if (!through) queues.shut_down();  // the producer still waiting ends with the test
  return through;
}

TEST(EventQueues, AWindowWhosePageTakesNothingHoldsBackNoOtherWindow) {
  EventQueues queues(100, 60);
  queues.open("a");
  queues.open("b");
  queues.add("a", "first;", false);
  auto held = queues.take("a");  // a page that never finishes this batch
  ASSERT_TRUE(held);
  std::string sent_to_a;
  for (int i = 0; i < 50; ++i) {
    const std::string event = "a" + std::to_string(i) + std::string(20, '.') + ";";
    queues.add("a", event, i % 7 == 0);
    sent_to_a += event;
  }
  EXPECT_LE(queues.bytes("a"), 100u) << "what waits past the bound is not kept in memory";
  EXPECT_TRUE(room_at_once(queues)) << "the producer waited for a window that is only slow";
  EXPECT_EQ(queues.add("b", "for b;", true), std::vector<std::string>{"b"});
  EXPECT_EQ(drain(queues, "b"), "for b;");
  queues.taken("a", held->ticket);
  EXPECT_EQ(drain(queues, "a"), sent_to_a) << "every event of the slow window, in order";
  EXPECT_EQ(queues.spilled_bytes("a"), 0u);
}

TEST(EventQueues, EventsKeepTheirOrderThroughMemoryTheSpillAndMemoryAgain) {
  FileTree folder;
  EventQueues queues(100, 50, 1u << 20, folder.root());
  queues.open("main");
  std::string sent, received;
  const auto send = [&](const std::string& event, bool at_once = false) {
    queues.add("main", event, at_once);
    sent += event;
  };
  const auto take_one = [&] {
    auto batch = queues.take("main");
    if (!batch) return false;
    for (const std::string& event : batch->events) received += event;
    queues.taken("main", batch->ticket);
    return true;
  };
  for (int i = 0; i < 20; ++i) send("m" + std::to_string(i) + "-----;");
  EXPECT_GT(queues.spilled_bytes("main"), 0u);
  send("question;", true);
  EXPECT_TRUE(queues.waiting_at_once("main")) << "an event needed at once is known while it is in the spill";
  send(std::string(300, 'L') + ";");  // longer than the bound and than a batch
  ASSERT_TRUE(take_one());
  for (int i = 0; i < 10; ++i) send("n" + std::to_string(i) + ";");
  while (take_one()) {
  }
  EXPECT_EQ(received, sent);
  EXPECT_EQ(queues.spilled_bytes("main"), 0u);
  EXPECT_FALSE(queues.waiting_at_once("main"));

  send("again;");
  EXPECT_EQ(queues.spilled_bytes("main"), 0u) << "an emptied spill leaves new events in memory";
  EXPECT_EQ(drain(queues, "main"), "again;");
}

TEST(EventQueues, AProducerWaitsWhileASpillIsPastItsBoundUntilThePageTookIt) {
  FileTree folder;
  EventQueues queues(100, 60, 200, folder.root());
  queues.open("main");
  for (int i = 0; i < 8; ++i) queues.add("main", std::string(60, 'a' + i), false);
  ASSERT_GT(queues.spilled_bytes("main"), 200u);

  std::atomic<bool> through{false};
  auto producer = std::async(std::launch::async, [&] {
    queues.wait_for_room();
    through = true;
  });
  EXPECT_FALSE(through.load());
  // One event in memory and seven of 60 bytes (and their headers) in the spill: the spill is
  // within its bound once the page has taken the first six.
  std::string received, expected;
  for (int i = 0; i < 6; ++i) {
    auto batch = queues.take("main");
    ASSERT_TRUE(batch);
    received += batch->events.at(0);
    expected += std::string(60, 'a' + i);
    queues.taken("main", batch->ticket);
  }
  EXPECT_TRUE(eventually([&] { return through.load(); }));
  EXPECT_EQ(received, expected);
  queues.shut_down();
  producer.get();
}

TEST(EventQueues, WithoutASpillAQueueKeepsItsEventsInMemoryAndTheProducerWaitsForThePage) {
  FileTree folder;
  EventQueues queues(100, 60, 1u << 20, folder.path("no such folder"));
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
  EXPECT_EQ(drain(queues, "main"), std::string(60, 'b'));
  queues.shut_down();  // a producer still waiting ends with the test
  producer.get();
}

// The spill's file has no name and its private folder is gone once the file is open: nothing is
// left on disk, even by a program that is killed.
TEST(EventQueues, ASpillLeavesNothingNamedOnDisk) {
  FileTree folder;
  EventQueues queues(10, 10, 1u << 20, folder.root());
  queues.open("main");
  queues.add("main", "first event", false);
  queues.add("main", "a secret in the spill", false);
  ASSERT_GT(queues.spilled_bytes("main"), 0u);
  EXPECT_TRUE(std::filesystem::is_empty(folder.root()));
  EXPECT_EQ(drain(queues, "main"), "first eventa secret in the spill");
}

TEST(EventQueues, ClosingTheWindowOrShuttingDownReleasesAWaitingProducer) {
  FileTree folder;
  for (const bool close_window : {true, false}) {
    EventQueues queues(10, 10, 20, folder.root());
    queues.open("main");
    queues.add("main", "first", false);
    queues.add("main", std::string(30, 'a'), false);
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
