#pragma once
// Writing back the index that a slow status refreshed.
//
// Korvane's local git runs skip git's optional locks, so that its parallel reads never fight
// the user's own git over `index.lock`; git's status then never writes back the index it
// refreshed. Right after a clone, a checkout or a stash pop the index's entries are "racily
// clean" (written in the same second as the files), and every status hashes every such file
// again. So when a status of a folder was slow and Korvane then ran no git there for a quiet
// while, one `git status` runs in the background with the optional locks allowed: it takes
// the index lock only when it is free (otherwise it writes nothing and gives up) and writes
// the refreshed index. Korvane's own git runs in that folder wait for it; the user's git is
// never made to wait, and `git update-index --refresh` (which always takes the lock) never runs.

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "git/git_activity.h"

namespace korvane {

struct IndexRefreshPolicy {
  std::chrono::milliseconds quiet{2000};       // without Korvane's git in the folder before the refresh
  std::chrono::milliseconds slow_floor{50};    // a status over this, with no fast one before it, is slow
  double slow_factor = 3.0;                    // a status over this many times the previous fast one is slow
};

// Whether a status that took `took` is slow: over `slow_factor` times the previous fast one,
// or, when there was none, over `slow_floor`.
bool status_is_slow(std::chrono::nanoseconds took, std::optional<std::chrono::nanoseconds> previous_fast,
                    const IndexRefreshPolicy& policy);

class IndexRefresher {
 public:
  explicit IndexRefresher(GitActivity& activity);
  ~IndexRefresher();  // drops what waits; a refresh at work is finished first
  IndexRefresher(const IndexRefresher&) = delete;
  IndexRefresher& operator=(const IndexRefresher&) = delete;

  // Records how long a status of `root` took. A slow one schedules one refresh of the index of
  // `root` (none when one already waits there); the first status after a refresh only sets the
  // pace the next ones are compared with.
  void note_status(const std::string& root, std::chrono::nanoseconds took);

  void set_policy(const IndexRefreshPolicy& policy);
  IndexRefreshPolicy policy() const;

  // Waits until no refresh waits or runs, at most `limit`; answers whether none does.
  bool wait_until_settled(std::chrono::milliseconds limit);

 private:
  using Clock = GitActivity::Clock;
  struct Pace {
    std::optional<std::chrono::nanoseconds> fast;
    bool after_refresh = false;
  };

  void run();
  void refresh(const std::string& root);
  std::vector<std::string> folders_sharing_index(const std::string& index) const;
  std::optional<std::string> index_of(const std::string& root);

  GitActivity& activity_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  IndexRefreshPolicy policy_;
  std::map<std::string, Pace> paces_;                    // by folder
  std::map<std::string, Clock::time_point> waiting_;     // folder -> not before
  std::map<std::string, std::string> index_paths_;      // folder -> its index file
  bool refreshing_ = false;
  bool stopping_ = false;
  std::thread worker_;
};

// The process-wide refresher that `read_status` reports to.
IndexRefresher& index_refresher();

}  // namespace korvane
