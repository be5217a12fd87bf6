#include "git/index_refresh.h"

#include <algorithm>
#include <filesystem>
#include <variant>

#include "git/git_runner.h"
#include "git/git_text.h"
#include "platform/threads.h"

namespace korvane {

namespace fs = std::filesystem;

bool status_is_slow(std::chrono::nanoseconds took, std::optional<std::chrono::nanoseconds> previous_fast,
                    const IndexRefreshPolicy& policy) {
  if (previous_fast) return took > *previous_fast * policy.slow_factor;
  return took > policy.slow_floor;
}

IndexRefresher::IndexRefresher(GitActivity& activity) : activity_(activity) {}

IndexRefresher::~IndexRefresher() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    waiting_.clear();
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void IndexRefresher::note_status(const std::string& root, std::chrono::nanoseconds took) {
  {
    const std::lock_guard lock(mutex_);
    Pace& pace = paces_[root];
    if (pace.after_refresh || !status_is_slow(took, pace.fast, policy_)) {
      pace = {took, false};
      return;
    }
    if (stopping_ || waiting_.contains(root)) return;
    waiting_[root] = Clock::now() + policy_.quiet;
    if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
  }
  changed_.notify_all();
}

void IndexRefresher::set_policy(const IndexRefreshPolicy& policy) {
  const std::lock_guard lock(mutex_);
  policy_ = policy;
}

IndexRefreshPolicy IndexRefresher::policy() const {
  const std::lock_guard lock(mutex_);
  return policy_;
}

bool IndexRefresher::wait_until_settled(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return waiting_.empty() && !refreshing_; });
}

// Takes the folder that has waited longest once Korvane's git has left it alone for the quiet
// time, refreshes its index while holding it, and marks every folder sharing that index.
void IndexRefresher::run() {
  set_thread_name("korvane-index-refresh");
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (waiting_.empty()) {
      changed_.wait(lock);
      continue;
    }
    const auto next = std::min_element(waiting_.begin(), waiting_.end(), [](auto& a, auto& b) { return a.second < b.second; });
    if (const Clock::time_point due = next->second; Clock::now() < due) {
      changed_.wait_until(lock, due);  // a copy: the entry may go while this thread waits
      continue;
    }
    const std::string root = next->first;
    const auto known_index = index_paths_.find(root);
    const std::vector<std::string> folders =
        known_index == index_paths_.end() ? std::vector<std::string>{root} : folders_sharing_index(known_index->second);
    const auto held = activity_.try_hold(folders, policy_.quiet);
    if (const auto* later = std::get_if<Clock::time_point>(&held)) {
      next->second = *later;
      continue;
    }
    waiting_.erase(next);
    refreshing_ = true;
    lock.unlock();
    refresh(root);
    activity_.release(folders);
    lock.lock();
    refreshing_ = false;
    const auto index = index_paths_.find(root);
    for (const auto& folder : index == index_paths_.end() ? folders : folders_sharing_index(index->second)) {
      paces_[folder].after_refresh = true;
      waiting_.erase(folder);
    }
    changed_.notify_all();
  }
}

// One status that may write the index back. Untracked files are not listed: the index alone
// matters here, and the index lock is held only as long as git needs to write it.
// A failure changes nothing and is left for the next slow status.
void IndexRefresher::refresh(const std::string& root) {
  try {
    if (!index_of(root)) return;
    run_git_in_background(root, {"status", "--porcelain", "-z", "--untracked-files=no", "--ignore-submodules=all"});
  } catch (const GitError&) {
  }
}

// Every folder known to use `index` (called with the mutex held).
std::vector<std::string> IndexRefresher::folders_sharing_index(const std::string& index) const {
  std::vector<std::string> folders;
  for (const auto& [folder, path] : index_paths_)
    if (path == index) folders.push_back(folder);
  return folders;
}

// The index file of `root` as git names it, kept once known; each worktree has its own.
std::optional<std::string> IndexRefresher::index_of(const std::string& root) {
  {
    const std::lock_guard lock(mutex_);
    if (const auto known = index_paths_.find(root); known != index_paths_.end()) return known->second;
  }
  const GitOutput output = run_git_in_background(root, {"rev-parse", "--git-path", "index"});
  const std::string path = decode_trimmed(output.out);
  if (!output.ok() || path.empty()) return std::nullopt;
  std::error_code error;
  const std::string index = fs::weakly_canonical(fs::path(root) / path, error).string();
  if (error) return std::nullopt;
  const std::lock_guard lock(mutex_);
  index_paths_[root] = index;
  return index;
}

IndexRefresher& index_refresher() {
  static IndexRefresher refresher(git_activity());
  return refresher;
}

}  // namespace korvane
