/*
 * Checks when a slow status leads to git's index being written back, and when that must wait. The
 * sandbox tests read the status of a clone whose files look changed, or report one as slow, and
 * compare the modification time of `.git/index`, which moves when git replaces the file. Two of
 * them go through the process-wide refresher, so they swap its policy for their own duration and
 * first wait for earlier work to settle. The last test drives GitActivity alone: enter and leave
 * surround a run, try_hold and release surround a hold, and the two exclude each other.
 */
#include "git/index_refresh.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <variant>

#include "git/status_reader.h"
#include "support/git_repo.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::GitRepo;
using testing::GitSandbox;

// The process-wide refresher with another policy for one test, and its own policy back after.
class RefresherPolicy {
 public:
  // saved_ is filled in the initializer list, before the body puts in the new policy; the
  // destructor depends on that order.
  explicit RefresherPolicy(const IndexRefreshPolicy& policy) : saved_(index_refresher().policy()) {
    index_refresher().set_policy(policy);
  }
  ~RefresherPolicy() { index_refresher().set_policy(saved_); }

 private:
  IndexRefreshPolicy saved_;
};

// Refresh as soon as the first status ends, and never again for the rest of the test.
constexpr IndexRefreshPolicy kFirstStatusOnly{.quiet = 0ms, .slow_floor = 0ms, .slow_factor = 1e12};

// A clone of a repository of a hundred files whose files were all touched after the
// checkout: every status has to read each one again until the index is written back.
GitRepo stale_clone(GitSandbox& sandbox) {
  const GitRepo origin = sandbox.big("origin", 120, 2);
  GitRepo clone(sandbox, sandbox.root() / "clone");
  const auto cloned = sandbox.run(sandbox.root(), {"clone", "-q", origin.dir(), clone.dir()});
  if (cloned.status != 0) throw std::runtime_error("clone failed: " + cloned.err);
  // An hour back differs from the time the checkout recorded in the index, so git cannot rely on
  // the entry and must read the file, although its content is the same.
  const auto earlier = fs::file_time_type::clock::now() - 1h;
  for (const auto& entry : fs::recursive_directory_iterator(clone.path())) {
    if (entry.path().filename() == ".git") continue;
    // Skipping the `.git` entry does not stop the recursion from going into it, so the path is
    // tested as well and the index keeps its time.
    if (entry.is_regular_file() && entry.path().string().find("/.git/") == std::string::npos)
      fs::last_write_time(entry.path(), earlier);
  }
  return clone;
}

fs::file_time_type index_time(const GitRepo& repo) { return fs::last_write_time(repo.path() / ".git" / "index"); }

TEST(IndexRefresh, StatusIsSlowAgainstThePreviousFastOneOrTheFloor) {
  const IndexRefreshPolicy policy;  // 50 ms floor, three times the previous fast status
  struct Case {
    const char* name;
    std::chrono::nanoseconds took;
    std::optional<std::chrono::nanoseconds> previous_fast;
    bool slow;
  };
  // The limits are strict, and the floor counts for a first status alone: after 10 ms, 30 is not
  // slow and 31 is, though both are under 50. After 390 ms the limit is 1170.
  const std::vector<Case> cases = {
      {"first status under the floor", 40ms, std::nullopt, false},
      {"first status at the floor", 50ms, std::nullopt, false},
      {"first status over the floor", 51ms, std::nullopt, true},
      {"three times the previous", 30ms, 10ms, false},
      {"over three times the previous", 31ms, 10ms, true},
      {"slow repository at its usual pace", 400ms, 390ms, false},
      {"slower than usual but under three times", 1000ms, 390ms, false},
  };
  for (const auto& c : cases) EXPECT_EQ(status_is_slow(c.took, c.previous_fast, policy), c.slow) << c.name;
}

TEST(IndexRefresh, FiveStatusesOfAStaleCloneWriteTheIndexOnceAndLeaveNothingToRefresh) {
  GitSandbox sandbox;
  const GitRepo clone = stale_clone(sandbox);
  const RefresherPolicy policy(kFirstStatusOnly);
  ASSERT_TRUE(index_refresher().wait_until_settled(30s));

  std::vector<fs::file_time_type> times = {index_time(clone)};
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(read_status(clone.dir()).change_count() == 0) << "status " << i + 1;
    ASSERT_TRUE(index_refresher().wait_until_settled(30s)) << "status " << i + 1;
    times.push_back(index_time(clone));
  }
  EXPECT_NE(times[1], times[0]) << "the first status had the index written back";
  for (std::size_t i = 2; i < times.size(); ++i) EXPECT_EQ(times[i], times[1]) << "status " << i;

  // git's own status writes the index whenever an entry needs its file read again (stale or
  // racily clean); after the refresh it finds none.
  const auto plain = sandbox.run(clone.path(), {"status", "--porcelain"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(index_time(clone), times[1]);
}

TEST(IndexRefresh, LeavesTheIndexAloneWhileTheUsersGitHoldsItsLock) {
  GitSandbox sandbox;
  const GitRepo clone = stale_clone(sandbox);
  const RefresherPolicy policy(kFirstStatusOnly);
  ASSERT_TRUE(index_refresher().wait_until_settled(30s));
  // Git claims the index by creating this file and gives up if it exists. The text inside lets the
  // last check tell that it was not replaced.
  clone.write(".git/index.lock", "do usuário");
  const auto before = index_time(clone);

  read_status(clone.dir());
  ASSERT_TRUE(index_refresher().wait_until_settled(30s));
  EXPECT_EQ(index_time(clone), before);
  EXPECT_EQ(clone.read(".git/index.lock"), "do usuário");
}

TEST(IndexRefresh, WaitsForTheQuietTimeBeforeRefreshing) {
  GitSandbox sandbox;
  const GitRepo clone = stale_clone(sandbox);
  const auto before = index_time(clone);
  // A refresher of its own keeps the hour-long quiet time out of the process-wide one. 10 s is
  // over the default floor, so a refresh is due, and a wait of 0 ms finds it still pending.
  IndexRefresher refresher(git_activity());
  refresher.set_policy({.quiet = 1h});
  refresher.note_status(clone.dir(), 10s);
  EXPECT_FALSE(refresher.wait_until_settled(0ms));
  EXPECT_EQ(index_time(clone), before);
}

TEST(IndexRefresh, AHeldFolderIsNotQuietAndItsRunsWaitForTheRelease) {
  GitActivity activity;
  const std::string dir = "/repo";
  activity.enter(dir);
  EXPECT_TRUE(std::holds_alternative<GitActivity::Clock::time_point>(activity.try_hold({dir}, 0ms)))
      << "a run at work keeps the folder busy";
  activity.leave(dir);
  EXPECT_TRUE(std::holds_alternative<GitActivity::Clock::time_point>(activity.try_hold({dir}, 1h)))
      << "a run that just ended keeps the folder busy for the quiet time";
  ASSERT_TRUE(std::holds_alternative<bool>(activity.try_hold({dir}, 0ms)));

  std::atomic<bool> released = false;
  std::atomic<bool> entered_after_release = false;
  std::thread writer([&] {
    activity.enter(dir);
    entered_after_release = released.load();
    activity.leave(dir);
  });
  // Set before the release: a run let in by it must already read true, while one that did not wait
  // would be likely to read false.
  released = true;
  activity.release({dir});
  writer.join();
  EXPECT_TRUE(entered_after_release);
}

}  // namespace
}  // namespace korvane
