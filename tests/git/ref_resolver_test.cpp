/*
 * Asks one long-lived resolver for batches of ref names and checks that answers keep the order of
 * the questions and follow later ref changes. The last test shows which question ends it.
 */
#include "git/ref_resolver.h"

#include <gtest/gtest.h>

#include "support/git_repo.h"

namespace korvane {
namespace {

using testing::GitSandbox;
using Ids = std::vector<std::string>;

constexpr std::chrono::seconds kLimit{10};

TEST(RefResolver, AnswersRefsAsTheyStandAtEachQuestion) {
  GitSandbox sandbox;
  const auto repo = sandbox.remote();
  RefResolver resolver(repo.dir());
  // An unknown full ref gives an empty string in its own slot, so positions still match the
  // questions.
  EXPECT_EQ(resolver.resolve({"HEAD", "main@{upstream}", "refs/heads/nada"}, kLimit),
            (Ids{repo.head(), repo.rev("origin/main"), ""}));
  repo.git({"switch", "-q", "ahead"});
  // Packs the refs, then writes a newer loose value over one of them; the running resolver must
  // report the newer one.
  repo.git({"pack-refs", "--all"});
  repo.git({"update-ref", "refs/remotes/origin/ahead", "HEAD~1"});
  EXPECT_EQ(resolver.resolve({"HEAD", "ahead@{upstream}"}, kLimit), (Ids{repo.head(), repo.rev("HEAD~1")}));
}

TEST(RefResolver, ABranchWithoutUpstreamEndsItForGood) {
  GitSandbox sandbox;
  const auto repo = sandbox.remote();
  RefResolver resolver(repo.dir());
  EXPECT_EQ(resolver.resolve({"local-only@{upstream}"}, kLimit), std::nullopt);
  EXPECT_FALSE(resolver.running());
  // HEAD would resolve, but a stopped resolver is not restarted.
  EXPECT_EQ(resolver.resolve({"HEAD"}, kLimit), std::nullopt);
}

}  // namespace
}  // namespace korvane
