#include "search/parallel_scan.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "search/file_scan.h"
#include "search/search_walk.h"

namespace korvane {
namespace {

class ParallelScan {
 public:
  ParallelScan(const TextSearch& search, SearchAnswer& answer, unsigned threads, std::size_t read_ahead,
               std::exception_ptr& failure)
      : search_(search), answer_(answer), failure_(failure), slots_(std::max<std::size_t>(read_ahead, 1)),
        wanted_(answer.wanted()) {
    for (unsigned i = 0; i < std::max(threads, 1u); ++i) workers_.emplace_back([this] { work(); });
  }

  ~ParallelScan() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      jobs_.clear();
    }
    job_ready_.notify_all();
    for (auto& worker : workers_) worker.join();
  }

  // Queues the next file of the walk once the read-ahead has room, adding the files before it
  // that are done meanwhile. Answers false once the answer is decided.
  bool submit(const std::string& relative, const std::string& path) {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!add_done_files(lock)) return false;
      if (next_ - added_ < slots_.size()) break;
      wait_for_front(lock);
    }
    Slot& slot = slots_[next_ % slots_.size()];
    slot.relative = relative;
    slot.path = path;
    slot.done = false;
    jobs_.push_back(next_++);
    if (idle_workers_ > 0) job_ready_.notify_one();
    return true;
  }

  // Adds the files still under way, in order, as they are done.
  void finish() {
    std::unique_lock lock(mutex_);
    while (added_ < next_) {
      if (!add_done_files(lock)) return;
      if (added_ < next_) wait_for_front(lock);
    }
  }

 private:
  struct Slot {
    std::string relative, path;
    SearchFile result;
    bool done = false;
  };

  void wait_for_front(std::unique_lock<std::mutex>& lock) {
    walker_waiting_ = true;
    front_done_.wait(lock, [&] { return slots_[added_ % slots_.size()].done; });
    walker_waiting_ = false;
  }

  // Adds the done files at the front of the read-ahead, in order. Answers false once the
  // answer is decided, and then drops the files not yet started.
  bool add_done_files(std::unique_lock<std::mutex>& lock) {
    if (failure_) {
      jobs_.clear();
      return false;
    }
    while (added_ < next_ && slots_[added_ % slots_.size()].done) {
      SearchFile file = std::move(slots_[added_ % slots_.size()].result);
      ++added_;
      lock.unlock();
      const bool going = answer_.add(std::move(file));
      wanted_.store(answer_.wanted(), std::memory_order_relaxed);
      lock.lock();
      if (!going) {
        jobs_.clear();
        return false;
      }
    }
    return true;
  }

  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_workers_;
      job_ready_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      --idle_workers_;
      if (stopping_) return;
      Slot& slot = slots_[jobs_.front() % slots_.size()];
      jobs_.pop_front();
      lock.unlock();
      // The answer so far holds no more matches than the files before this one, so what it
      // still wants is enough for this file.
      SearchFile file;
      std::exception_ptr failed;
      try {
        file = scan_file(search_, slot.relative, slot.path, wanted_.load(std::memory_order_relaxed));
      } catch (...) {
        failed = std::current_exception();
      }
      lock.lock();
      // A failed scan (out of memory) ends the search; the caller gets the failure.
      if (failed && !failure_) failure_ = failed;
      slot.result = std::move(file);
      slot.done = true;
      if (walker_waiting_) front_done_.notify_one();
    }
  }

  const TextSearch& search_;
  SearchAnswer& answer_;
  std::exception_ptr& failure_;  // the first failure of a worker
  std::mutex mutex_;
  std::condition_variable job_ready_, front_done_;
  std::vector<Slot> slots_;         // the read-ahead, a ring indexed by walk position
  std::deque<std::uint64_t> jobs_;  // walk positions not yet taken by a worker
  std::uint64_t next_ = 0;          // walk position of the next file submitted
  std::uint64_t added_ = 0;         // walk position of the next file to add to the answer
  std::atomic<std::size_t> wanted_;
  unsigned idle_workers_ = 0;
  bool walker_waiting_ = false;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace

void scan_in_parallel(const std::string& root, const TextSearch& search, SearchAnswer& answer, unsigned threads,
                      std::size_t read_ahead) {
  std::exception_ptr failure;
  {
    ParallelScan scan(search, answer, threads, read_ahead, failure);
    bool going = true;
    walk_searchable_files(root, [&](const std::string& relative, const std::string& path) {
      going = scan.submit(relative, path);
      return going;
    });
    if (going) scan.finish();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace korvane
