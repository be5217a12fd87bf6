/*
 * Shares directory walks between concurrent callers, grouped by canonical root. A caller finding
 * the group idle walks at once; others join the pending batch and sleep until their result is
 * published or they may walk for the batch themselves. The mutex guards the groups and counters
 * but is released while a walk runs.
 */
#include "files/tree_walks.h"

namespace korvane {

TreeResult TreeWalkGroups::run(const std::string& caller_root, const std::string& canonical_root,
                               const std::function<TreeResult()>& walk) {
  std::unique_lock lock(mutex_);
  Group& group = groups_[canonical_root];
  if (group.idle()) {
    group.walking = true;
    lock.unlock();
    return walk_and_publish(caller_root, canonical_root, std::nullopt, walk);
  }
  // The batch id ties a caller to one result. While that batch's walk runs, newcomers open another
  // batch under a new id, so results of several batches can sit in `published` together.
  std::uint64_t my_batch;
  if (group.pending) {
    ++group.pending->second;
    my_batch = group.pending->first;
  } else {
    my_batch = next_batch_++;
    group.pending = std::make_pair(my_batch, std::size_t{1});
  }
  for (;;) {
    Group& current = groups_[canonical_root];
    auto found = current.published.find(my_batch);
    if (found != current.published.end()) {
      TreeResult copy = found->second.result;
      const std::string walker_root = found->second.walker_root;
      // The last receiver removes the result. With three callers in a batch, one walks and
      // `waiting` starts at 2.
      if (--found->second.waiting == 0) current.published.erase(found);
      if (current.idle() && current.published.empty()) groups_.erase(canonical_root);
      lock.unlock();
      if (copy && walker_root != caller_root) rebase_tree_paths(*copy, walker_root, caller_root);
      return copy;
    }
    // Whichever member wakes first takes the batch. Clearing `pending` and setting `walking` under
    // the same lock keeps a second member from walking too.
    if (!current.walking && current.pending && current.pending->first == my_batch) {
      const auto batch = *current.pending;
      current.pending.reset();
      current.walking = true;
      lock.unlock();
      return walk_and_publish(caller_root, canonical_root, std::make_pair(batch.first, batch.second - 1), walk);
    }
    changed_.wait(lock);
  }
}

TreeResult TreeWalkGroups::walk_and_publish(const std::string& caller_root, const std::string& canonical_root,
                                            std::optional<std::pair<std::uint64_t, std::size_t>> batch,
                                            const std::function<TreeResult()>& walk) {
  std::optional<TreeResult> result;
  // Publication runs on every way out, so the waiting callers are always released.
  auto publish = [&] {
    {
      std::lock_guard lock(mutex_);
      Group& group = groups_[canonical_root];
      group.walking = false;
      // A batch of one has nobody left to collect a result, so nothing is stored. When the walk
      // threw, `result` is empty and the waiters get a failure instead.
      if (batch && batch->second > 0) {
        TreeResult shared = result ? *result : TreeResult(Failure{"a varredura de `" + caller_root + "` foi interrompida"});
        group.published.insert_or_assign(batch->first, Published{std::move(shared), caller_root, batch->second});
      }
      if (group.idle() && group.published.empty()) groups_.erase(canonical_root);
    }
    // Callers for all roots and batches sleep on one condition variable, so waking a single one
    // could pick a thread that cannot proceed.
    changed_.notify_all();
  };
  {
    std::lock_guard lock(mutex_);
    ++walks_;
  }
  try {
    result = walk();
  } catch (...) {
    publish();
    throw;
  }
  publish();
  return std::move(*result);
}

std::uint64_t TreeWalkGroups::walks_started() const {
  std::lock_guard lock(mutex_);
  return walks_;
}

std::size_t TreeWalkGroups::batch_size(const std::string& canonical_root) const {
  std::lock_guard lock(mutex_);
  auto found = groups_.find(canonical_root);
  return found != groups_.end() && found->second.pending ? found->second.pending->second : 0;
}

}  // namespace korvane
