#pragma once
// The in-flight tree walks: at most one walk per project root at a time. Callers that arrive
// while a walk runs form one batch; one of them walks once for the batch after the running
// walk ends and the others receive copies of its result. A caller never receives the result
// of a walk that started before it called.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "files/tree_entries.h"
#include "util/result.h"

namespace korvane {

using TreeResult = Result<std::vector<TreeEntry>>;

class TreeWalkGroups {
 public:
  // The walk of one caller: `walk` is run by whichever member of the batch walks, with that
  // caller's root text; its result is shared with the batch (paths rewritten to each caller's
  // root text). `canonical_root` groups the callers.
  TreeResult run(const std::string& caller_root, const std::string& canonical_root,
                 const std::function<TreeResult()>& walk);

  // The number of walks run so far, and the callers of `canonical_root` waiting for the next
  // walk (for tests and benchmarks).
  std::uint64_t walks_started() const;
  std::size_t batch_size(const std::string& canonical_root) const;

 private:
  struct Published {
    TreeResult result;
    std::string walker_root;
    std::size_t waiting = 0;
  };
  struct Group {
    std::optional<std::pair<std::uint64_t, std::size_t>> pending;  // batch id, callers
    std::map<std::uint64_t, Published> published;
    bool walking = false;
    bool idle() const { return !walking && !pending; }
  };

  TreeResult walk_and_publish(const std::string& caller_root, const std::string& canonical_root,
                              std::optional<std::pair<std::uint64_t, std::size_t>> batch,
                              const std::function<TreeResult()>& walk);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Group> groups_;
  std::uint64_t next_batch_ = 0;
  std::uint64_t walks_ = 0;
};

}  // namespace korvane
