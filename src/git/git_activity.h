#pragma once
// Korvane's own git runs, per folder: how many run there now, when the last one ended, and
// whether a background upkeep run holds the folder. While a folder is held, Korvane's git runs
// in it wait, so that none of them meets the index lock the upkeep run may take.
//
// This is the only lock Korvane keeps around git: every other run is left to git's own lock
// files, and local runs skip git's optional locks.

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace korvane {

class GitActivity {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts a git run in `dir`; first waits while a background run holds the folder.
  void enter(const std::string& dir);
  // Ends a git run in `dir` started with `enter`.
  void leave(const std::string& dir);

  // Holds every folder of `dirs` when no run of Korvane's is in any of them and the last one
  // there ended at least `quiet` ago: answers true. Otherwise holds nothing and answers the
  // earliest moment worth asking again.
  std::variant<bool, Clock::time_point> try_hold(const std::vector<std::string>& dirs, Clock::duration quiet);
  // Lets the runs waiting in `dirs` go on.
  void release(const std::vector<std::string>& dirs);

 private:
  struct Folder {
    int running = 0;
    bool held = false;
    Clock::time_point last_end{};
  };

  std::mutex mutex_;
  std::condition_variable released_;
  std::map<std::string, Folder> folders_;
};

// The process-wide record that the git runner keeps.
GitActivity& git_activity();

// One git run in a folder, from construction to destruction (see `GitActivity::enter`).
class GitRunScope {
 public:
  explicit GitRunScope(std::string dir) : dir_(std::move(dir)) { git_activity().enter(dir_); }
  ~GitRunScope() { git_activity().leave(dir_); }
  GitRunScope(const GitRunScope&) = delete;
  GitRunScope& operator=(const GitRunScope&) = delete;

 private:
  std::string dir_;
};

}  // namespace korvane
