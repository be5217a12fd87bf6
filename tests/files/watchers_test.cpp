#include <chrono>
#include <condition_variable>
#include <fstream>

#include <gtest/gtest.h>

#include "files/file_content.h"
#include "files/watchers.h"
#include "support/command_harness.h"
#include "support/file_tree.h"

namespace korvane {
namespace {

using namespace std::chrono_literals;
using testing::FileTree;

// Collects the watch events with the time each arrived.
class EventLog {
 public:
  FsEventSink sink() {
    return [this](const FsEvent& event) {
      std::lock_guard lock(mutex_);
      events_.push_back({event, std::chrono::steady_clock::now()});
      arrived_.notify_all();
    };
  }
  // Waits (generously) until at least `count` events arrived; answers whether they did.
  bool wait_for(std::size_t count, std::chrono::milliseconds limit = 20s) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, limit, [&] { return events_.size() >= count; });
  }
  // Lets `quiet` pass and answers how many events arrived in all.
  std::size_t count_after(std::chrono::milliseconds quiet) {
    std::this_thread::sleep_for(quiet);
    std::lock_guard lock(mutex_);
    return events_.size();
  }
  FsEvent at(std::size_t i) {
    std::lock_guard lock(mutex_);
    return events_.at(i).first;
  }
  std::chrono::steady_clock::time_point last_time() {
    std::lock_guard lock(mutex_);
    return events_.back().second;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::pair<FsEvent, std::chrono::steady_clock::time_point>> events_;
};

// An outside program's change: a separate process writes the file.
void outside_write(const std::string& path, const std::string& text) {
  testing::run_shell("printf '%s' '" + text + "' > '" + path + "'");
}

constexpr auto kQuiet = 1500ms;

TEST(FileWatches, ReportOutsideChangesButNotOwnSaves) {
  FileTree tree;
  const std::string path = tree.file("a.txt", "one\n");
  EventLog log;
  Watchers watchers(std::nullopt, log.sink());
  ASSERT_EQ(watchers.watch_file("main", path), std::nullopt);

  ASSERT_TRUE(write_file_content(path, "own save", {}));
  watchers.refresh_file_stamp(path);
  EXPECT_EQ(log.count_after(kQuiet), 0u) << "the program's own save is not reported";

  outside_write(path, "changed by another program");
  ASSERT_TRUE(log.wait_for(1));
  EXPECT_EQ(log.at(0).kind, FsEvent::Kind::FileChanged);
  EXPECT_EQ(log.at(0).path, path);
  EXPECT_EQ(log.at(0).stamp, file_stamp(path));

  std::filesystem::remove(path);
  ASSERT_TRUE(log.wait_for(2));
  EXPECT_EQ(log.at(1).stamp, std::nullopt);
  EXPECT_EQ(log.count_after(kQuiet), 2u) << "exactly one event per burst";
}

TEST(FileWatches, AreSharedByWindowsAndEndWithTheLastOne) {
  FileTree tree;
  const std::string path = tree.file("a.txt", "x");
  EventLog log;
  Watchers watchers(std::nullopt, log.sink());
  EXPECT_EQ(watchers.watch_file("main", path), std::nullopt);
  EXPECT_EQ(watchers.watch_file("main", tree.root() + "/./a.txt"), std::nullopt);
  EXPECT_EQ(watchers.watch_file("other", path), std::nullopt);
  watchers.unwatch_file("main", path);
  outside_write(path, "still watched by the other window");
  ASSERT_TRUE(log.wait_for(1));
  watchers.forget_window("other");
  outside_write(path, "nobody watches");
  EXPECT_EQ(log.count_after(kQuiet), 1u);
  watchers.unwatch_file("main", tree.path("never-watched"));

  EXPECT_EQ(*watchers.watch_file("main", tree.root()), "`" + tree.root() + "` não é um arquivo");
  EXPECT_EQ(*watchers.watch_file("main", tree.path("none")),
            "arquivo `" + tree.path("none") + "` inacessível: No such file or directory");
  EXPECT_EQ(*watchers.watch_project("main", path), "`" + path + "` não é uma pasta");
}

TEST(FileWatches, LostEventsAreRecoveredByComparingTheStamp) {
  FileTree tree;
  const std::string path = tree.file("a.txt", "x");
  EventLog log;
  auto threads = std::make_shared<WatchThreads>();
  auto watch = FileWatch::start(path, log.sink(), threads);
  ASSERT_TRUE(watch) << watch.error();
  (*watch)->notify({FolderEvent::Kind::Overflow, "", false});
  EXPECT_EQ(log.count_after(kQuiet), 0u) << "an unchanged file gives nothing";
  std::ofstream(path, std::ios::app) << "more";
  (*watch)->notify({FolderEvent::Kind::Overflow, "", false});
  ASSERT_TRUE(log.wait_for(1));
  EXPECT_EQ(log.at(0).stamp, file_stamp(path));
}

TEST(ProjectWatches, ReportWhatTheTreeCanShowOnly) {
  FileTree tree;
  tree.file(".gitignore", "out/\n*.log\n");
  tree.file("out/keep");
  tree.file("src/a.c");
  tree.folder(".git/info");
  tree.file(".git/HEAD", "ref: refs/heads/main\n");
  tree.folder(".phases");
  EventLog log;
  Watchers watchers(std::nullopt, log.sink());
  ASSERT_EQ(watchers.watch_project("main", tree.root()), std::nullopt);

  std::size_t expected = 0;
  auto expect_event = [&](const char* what, const std::function<void()>& change) {
    change();
    ASSERT_TRUE(log.wait_for(expected + 1)) << what;
    EXPECT_EQ(log.at(expected).kind, FsEvent::Kind::TreeChanged) << what;
    EXPECT_EQ(log.at(expected).path, tree.root()) << what;
    const std::size_t now = log.count_after(1000ms);
    EXPECT_LE(now, expected + 2) << what << " is coalesced";
    expected = now;
  };
  auto expect_none = [&](const char* what, const std::function<void()>& change) {
    change();
    EXPECT_EQ(log.count_after(kQuiet), expected) << what;
  };

  expect_none("a change under .git", [&] { tree.file(".git/index", "i"); });
  expect_none("a change under .phases", [&] { tree.file(".phases/p", "p"); });
  // HEAD switched or moved by git run outside Korvane: the git state is stale.
  expect_event("a branch switch", [&] { tree.file(".git/HEAD", "ref: refs/heads/other\n"); });
  expect_event("the first commit's HEAD log", [&] { tree.file(".git/logs/HEAD", "0 1 commit\n"); });
  expect_event("a later commit", [&] { outside_write(tree.path(".git/logs/HEAD"), "1 2 commit\n"); });
  expect_none("a branch's log beside it", [&] { tree.file(".git/logs/refs/heads/main", "0 1\n"); });
  expect_none("a change inside an ignored folder", [&] { tree.file("out/new", "n"); });
  expect_event("an ignored file created in a visible folder", [&] { tree.file("src/x.log", "1"); });
  expect_none("its content changing", [&] { outside_write(tree.path("src/x.log"), "2"); });
  expect_event("a visible file changing", [&] { outside_write(tree.path("src/a.c"), "int x;"); });
  expect_event("a new folder's new files", [&] {
    tree.file("new/deep/er/file.c");
  });
  expect_event("a file in the new folder", [&] { outside_write(tree.path("new/deep/er/file.c"), "watched"); });
  expect_event(".gitignore changing", [&] { tree.file(".gitignore", "*.log\n"); });
  EXPECT_EQ(watchers.current_matcher(tree.root())->classify("out", true), TreeClass::Visible);
  expect_event("a now-visible folder", [&] { outside_write(tree.path("out/keep"), "now seen"); });
  expect_event(".git/info/exclude", [&] { tree.file(".git/info/exclude", "src/\n"); });
  EXPECT_EQ(watchers.current_matcher(tree.root())->classify("src", true), TreeClass::Ignored);
  expect_none("a folder ignored by the new rules", [&] { outside_write(tree.path("src/a.c"), "unseen"); });
  watchers.unwatch_project("main", tree.root());
  expect_none("after the last window left", [&] { tree.file("gone.c"); });
}

TEST(ProjectWatches, MovingAFolderWithAGitignoreInRebuildsTheMatcher) {
  FileTree outside;
  outside.file("moved/.gitignore", "*.tmp\n");
  FileTree tree;
  EventLog log;
  Watchers watchers(std::nullopt, log.sink());
  ASSERT_EQ(watchers.watch_project("main", tree.root()), std::nullopt);
  std::filesystem::rename(outside.path("moved"), tree.path("moved"));
  ASSERT_TRUE(log.wait_for(1));
  EXPECT_EQ(watchers.current_matcher(tree.root())->classify("moved/a.tmp", false), TreeClass::Ignored);
  std::filesystem::remove_all(tree.path("moved"));
  ASSERT_TRUE(log.wait_for(2));
  EXPECT_TRUE(watchers.current_matcher(tree.root())->nested_rules().empty());
}

TEST(ProjectWatches, ABurstGivesFewEventsTheLastAfterTheLastWrite) {
  FileTree tree;
  tree.folder("burst");
  EventLog log;
  Watchers watchers(std::nullopt, log.sink());
  ASSERT_EQ(watchers.watch_project("main", tree.root()), std::nullopt);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 10000; ++i) std::ofstream(tree.path("burst/f" + std::to_string(i)));
  const auto last_write = std::chrono::steady_clock::now();
  ASSERT_TRUE(log.wait_for(1));
  const std::size_t total = log.count_after(kQuiet);
  const auto seconds = std::chrono::duration<double>(log.last_time() - start).count();
  EXPECT_LE(total, static_cast<std::size_t>(seconds / 0.5) + 2) << "one event per 500 ms window at most";
  EXPECT_GT(log.last_time(), last_write);
}

TEST(ProjectWatches, LostEventsRebuildAndReport) {
  FileTree tree;
  EventLog log;
  auto threads = std::make_shared<WatchThreads>();
  auto watch = ProjectWatch::start(tree.root(), std::nullopt, log.sink(), threads);
  ASSERT_TRUE(watch) << watch.error();
  const auto before = (*watch)->current_matcher();
  tree.file(".gitignore", "x\n");
  (*watch)->notify({FolderEvent::Kind::Overflow, "", false});
  ASSERT_TRUE(log.wait_for(1));
  EXPECT_NE((*watch)->current_matcher(), before);
  EXPECT_TRUE((*watch)->current_matcher()->has_gitignore());
}

TEST(ProjectWatches, CommandsSubscribeTheCallingWindow) {
  FileTree tree;
  EventLog log;
  testing::CommandHarness harness;
  auto watchers = std::make_shared<Watchers>(std::nullopt, log.sink());
  harness.add_state(watchers);
  EXPECT_EQ(harness.call("project_watch", {{"root", tree.root()}}, "main").data, "null");
  EXPECT_EQ(harness.call("project_watch", {{"root", tree.path("nope")}}, "main").error(),
            "pasta `" + tree.path("nope") + "` inacessível: No such file or directory");
  EXPECT_EQ(harness.call("project_unwatch", {{"root", tree.path("nope")}}, "main").data, "null");
  forget_window_watches(harness.app(), "main");
  EXPECT_EQ(watchers->current_matcher(tree.root()), nullptr);
}

}  // namespace
}  // namespace korvane
