#pragma once
// Which of HEAD's commits are not yet on its branch's upstream, remembered per repository so
// that the first page of the log, read again on every change of the tree, lists them only when
// HEAD or the upstream moved. The listing depends only on the pair (HEAD's commit, the
// upstream's commit) and on the files `UpstreamSettings::fingerprint` covers; the pair is asked
// of a `RefResolver` kept running per repository, started under one fingerprint and stopped as
// soon as the fingerprint changes (its configuration would be out of date).

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

using CommitList = std::shared_ptr<const std::vector<std::string>>;

struct UnpushedProbe {
  std::string branch;    // the branch HEAD pointed to on the last first page, which had an upstream
  std::string head;      // HEAD's commit now, as git answered it
  std::string upstream;  // that branch's upstream commit now, as git answered it
  CommitList known;      // the listing remembered for exactly this pair, or none
};

class UnpushedCache {
 public:
  // The pair of the repository at `root`, when it can be asked without starting git: a resolver
  // started under `fingerprint` runs there and the last first page named the branch, which had
  // an upstream. None otherwise, and whenever git does not answer both; a different fingerprint
  // stops the resolver and forgets the repository.
  std::optional<UnpushedProbe> probe(const std::string& root, const std::string& fingerprint);

  // Remembers `commits`, the listing for the pair of `probe`, while `fingerprint` holds.
  void remember(const std::string& root, const std::string& fingerprint, const UnpushedProbe& probe, CommitList commits);

  // What a first page read without the probe told: the branch HEAD points to (empty when
  // detached or not named) and whether it has an upstream. When it has one, starts the resolver
  // for the next page. Never throws: a resolver that cannot start only leaves the probe unused.
  void learn(const std::string& root, const std::string& fingerprint, const std::string& branch, bool has_upstream);

 private:
  struct Repository;
  std::shared_ptr<Repository> repository(const std::string& root);
};

// The process-wide cache the log reader uses.
UnpushedCache& unpushed_cache();

}  // namespace korvane
