/*
 * Keeps, for a few repositories at a time, a running resolver and the last commit listing made for
 * a pair of HEAD and upstream commits. `learn` names the branch and starts the resolver that a
 * later `probe` asks; `remember` stores the listing that `probe` hands back while the pair stays
 * the same. All three work under the repository's own lock, and what was learned is used only
 * under the fingerprint it was learned with.
 */
#include "git/unpushed_cache.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>

#include "git/git_activity.h"
#include "git/git_runner.h"
#include "git/ref_resolver.h"

namespace korvane {
namespace {

// Repositories remembered at once; the one used least recently makes room, its git stopped.
constexpr std::size_t kRepositories = 8;
constexpr std::chrono::seconds kAnswerLimit{2};

}  // namespace

struct UnpushedCache::Repository {
  struct State {
    std::string fingerprint;
    std::string branch;  // empty: the probe is not tried
    std::unique_ptr<RefResolver> resolver;
    std::string head, upstream;
    CommitList commits;
  };

  std::mutex mutex;
  State state;              // under `mutex`
  std::uint64_t last_use = 0;  // under the cache's own lock

  // Forgets everything learned under another fingerprint, stopping its resolver.
  State& under(const std::string& fingerprint) {
    if (state.fingerprint != fingerprint) state = State{.fingerprint = fingerprint};
    return state;
  }
};

// Finds or creates the entry for `root` and marks it as the latest used. The map's lock ends on
// return, so a wait for one repository's git does not block looking up another. The shared pointer
// keeps a dropped repository alive for a caller still using it.
std::shared_ptr<UnpushedCache::Repository> UnpushedCache::repository(const std::string& root) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<Repository>> repositories;
  static std::uint64_t uses = 0;
  const std::lock_guard lock(mutex);
  auto& slot = repositories[root];
  if (!slot) {
    slot = std::make_shared<Repository>();
    // The new entry is already counted: a ninth makes 9 > 8 and one goes. The new one is passed
    // over because its `last_use` is still 0 and would look oldest.
    if (repositories.size() > kRepositories) {
      auto oldest = repositories.end();
      for (auto it = repositories.begin(); it != repositories.end(); ++it)
        if (it->second != slot && (oldest == repositories.end() || it->second->last_use < oldest->second->last_use)) oldest = it;
      repositories.erase(oldest);
    }
  }
  slot->last_use = ++uses;
  return slot;
}

std::optional<UnpushedProbe> UnpushedCache::probe(const std::string& root, const std::string& fingerprint) {
  const auto repo = repository(root);
  const std::lock_guard lock(repo->mutex);
  auto& state = repo->under(fingerprint);
  if (state.branch.empty() || !state.resolver || !state.resolver->running()) return std::nullopt;
  std::optional<std::vector<std::string>> ids;
  {
    const GitRunScope scope(root);
    ids = state.resolver->resolve({"HEAD", state.branch + "@{upstream}"}, kAnswerLimit);
  }
  if (!ids || (*ids)[0].empty() || (*ids)[1].empty()) return std::nullopt;
  UnpushedProbe probe{state.branch, (*ids)[0], (*ids)[1], nullptr};
  // Both ids are non-empty here, so a state with nothing remembered, whose head is empty, cannot
  // match.
  if (probe.head == state.head && probe.upstream == state.upstream) probe.known = state.commits;
  return probe;
}

void UnpushedCache::remember(const std::string& root, const std::string& fingerprint, const UnpushedProbe& probe,
                             CommitList commits) {
  const auto repo = repository(root);
  const std::lock_guard lock(repo->mutex);
  auto& state = repo->state;
  // Compared without `under`, so a listing made under an older fingerprint is dropped instead of
  // wiping what was learned since.
  if (state.fingerprint != fingerprint) return;
  state.head = probe.head;
  state.upstream = probe.upstream;
  state.commits = std::move(commits);
}

void UnpushedCache::learn(const std::string& root, const std::string& fingerprint, const std::string& branch,
                          bool has_upstream) {
  const auto repo = repository(root);
  const std::lock_guard lock(repo->mutex);
  auto& state = repo->under(fingerprint);
  state.branch = has_upstream ? branch : std::string();
  // A resolver still running under this fingerprint is kept; one that has stopped is replaced.
  if (state.branch.empty() || (state.resolver && state.resolver->running())) return;
  try {
    state.resolver = std::make_unique<RefResolver>(root);
  } catch (const GitError&) {
    state.branch.clear();
  }
}

UnpushedCache& unpushed_cache() {
  static UnpushedCache cache;
  return cache;
}

}  // namespace korvane
