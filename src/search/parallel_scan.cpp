#include "search/parallel_scan.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "search/file_reader.h"
#include "search/file_scan.h"
#include "search/search_walk.h"

namespace korvane {
namespace {

// Files handed to a worker at once: enough to make the hand-over rare next to the reading,
// few enough that every worker has batches to take within the read-ahead.
std::size_t batch_files(unsigned threads, std::size_t read_ahead) {
  return std::clamp<std::size_t>(read_ahead / (2 * std::size_t{threads}), 1, 32);
}

class ParallelScan {
 public:
  ParallelScan(const TextSearch& search, SearchAnswer& answer, unsigned threads, std::size_t read_ahead,
               std::exception_ptr& failure)
      : search_(search), answer_(answer), failure_(failure), read_ahead_(std::max<std::size_t>(read_ahead, 1)),
        batch_files_(batch_files(std::max(threads, 1u), read_ahead_)), wanted_(answer.wanted()),
        filling_(std::make_unique<Batch>()) {
    for (unsigned i = 0; i < std::max(threads, 1u); ++i) workers_.emplace_back([this] { work(); });
  }

  ~ParallelScan() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      queue_.clear();
      folder_jobs_.clear();
    }
    decided_.store(true, std::memory_order_relaxed);
    job_ready_.notify_all();
    for (auto& worker : workers_) worker.join();
  }

  // Takes the next file of the walk; a full batch is handed to the workers once the read-ahead
  // has room for it, adding the batches before it that are done meanwhile. Answers false once
  // the answer is decided.
  bool submit(WalkedFile file) {
    filling_->files.push_back(std::move(file));
    return filling_->files.size() < batch_files_ || hand_over();
  }

  // Runs `job` (reading a folder for the walk) on a worker before any batch: the walk waits
  // for it.
  void run_ahead(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    folder_jobs_.push_back(std::move(job));
    if (idle_workers_ > 0) job_ready_.notify_one();
  }

  // Hands over the last batch and adds every batch still under way, in order, as they are done.
  void finish() {
    if (!filling_->files.empty() && !hand_over()) return;
    std::unique_lock lock(mutex_);
    while (!pending_.empty()) {
      if (!add_done_batches(lock)) return;
      if (!pending_.empty()) wait_for_front(lock);
    }
  }

 private:
  struct Batch {
    std::vector<WalkedFile> files;
    std::vector<SearchFile> results;  // in the order of `files`; fewer when the answer is decided within
    bool done = false;
  };

  bool hand_over() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!add_done_batches(lock)) return false;
      if (pending_.empty() || in_flight_ + filling_->files.size() <= read_ahead_) break;
      wait_for_front(lock);
    }
    in_flight_ += filling_->files.size();
    queue_.push_back(filling_.get());
    pending_.push_back(std::move(filling_));
    if (idle_workers_ > 0) job_ready_.notify_one();
    lock.unlock();
    filling_ = std::make_unique<Batch>();
    filling_->files.reserve(batch_files_);
    return true;
  }

  void wait_for_front(std::unique_lock<std::mutex>& lock) {
    walker_waiting_ = true;
    front_done_.wait(lock, [&] { return pending_.front()->done || failure_; });
    walker_waiting_ = false;
  }

  // Adds the done batches at the front of the read-ahead, in order. Answers false once the
  // answer is decided, and then drops the batches not yet started.
  bool add_done_batches(std::unique_lock<std::mutex>& lock) {
    if (failure_) return decide();
    while (!pending_.empty() && pending_.front()->done) {
      std::unique_ptr<Batch> batch = std::move(pending_.front());
      pending_.pop_front();
      in_flight_ -= batch->files.size();
      lock.unlock();
      bool going = true;
      for (auto& file : batch->results)
        if (!(going = answer_.add(std::move(file)))) break;
      wanted_.store(answer_.wanted(), std::memory_order_relaxed);
      batch.reset();
      lock.lock();
      if (!going) return decide();
    }
    return true;
  }

  bool decide() {
    queue_.clear();
    decided_.store(true, std::memory_order_relaxed);
    return false;
  }

  // Scans the files of `batch` in order. The answer so far holds no more matches than the
  // batches before this one, so what it still wants, less the matches of the batch's earlier
  // files, is enough for each file; once those alone decide the answer, the rest is not needed.
  void scan(Batch& batch, FileReader& reader) {
    std::size_t taken = 0;
    for (const auto& file : batch.files) {
      const std::size_t wanted = wanted_.load(std::memory_order_relaxed);
      if (taken >= wanted || decided_.load(std::memory_order_relaxed)) return;
      batch.results.push_back(scan_file(search_, reader, file, wanted - taken));
      taken += batch.results.back().matches.size();
    }
  }

  void work() {
    FileReader reader;
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_workers_;
      job_ready_.wait(lock, [&] { return stopping_ || !folder_jobs_.empty() || !queue_.empty(); });
      --idle_workers_;
      if (stopping_) return;
      if (!folder_jobs_.empty()) {
        auto job = std::move(folder_jobs_.front());
        folder_jobs_.pop_front();
        lock.unlock();
        job();  // its failure goes to the walk, which waits for it
        lock.lock();
        continue;
      }
      Batch* batch = queue_.front();
      queue_.pop_front();
      lock.unlock();
      std::exception_ptr failed;
      try {
        scan(*batch, reader);
      } catch (...) {
        failed = std::current_exception();
      }
      lock.lock();
      // A failed scan (out of memory) ends the search; the caller gets the failure.
      if (failed && !failure_) failure_ = failed;
      batch->done = true;
      if (walker_waiting_ && (failed || pending_.front().get() == batch)) front_done_.notify_one();
    }
  }

  const TextSearch& search_;
  SearchAnswer& answer_;
  std::exception_ptr& failure_;  // the first failure of a worker
  const std::size_t read_ahead_;
  const std::size_t batch_files_;
  std::atomic<std::size_t> wanted_;  // what the answer still wants
  std::atomic<bool> decided_{false};
  std::mutex mutex_;
  std::condition_variable job_ready_, front_done_;
  std::unique_ptr<Batch> filling_;                // the walk's batch being filled (walk thread only)
  std::deque<std::unique_ptr<Batch>> pending_;    // handed over and not yet added, in walk order
  std::deque<Batch*> queue_;                      // handed over and not yet taken by a worker
  std::deque<std::function<void()>> folder_jobs_;  // folders the walk reads ahead
  std::size_t in_flight_ = 0;                     // files in `pending_`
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
    walk_searchable_files(
        root,
        [&](WalkedFile file) {
          going = scan.submit(std::move(file));
          return going;
        },
        [&](std::function<void()> job) { scan.run_ahead(std::move(job)); });
    if (going) scan.finish();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace korvane
