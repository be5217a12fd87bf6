/*
 * Checks the project tree as `fs_tree`, `fs_list_dir` and `project_tree` report it for temporary
 * folders on disk: order, ignore flags, paths and exact error texts. Requests pass through a
 * command harness that holds a `Watchers` state, except where a test calls the walk directly. The
 * last test uses no disk at all. It holds fake walks open with promises, so that callers reach
 * `TreeWalkGroups` at known moments and the merging of concurrent requests can be counted.
 */
#include <future>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "files/file_tree.h"
#include "support/command_harness.h"
#include "support/file_tree.h"
#include "support/unprivileged.h"

namespace korvane {
namespace {

using testing::FileTree;

// The callback drops what it is given, so the tests depend on command answers alone and not on
// file events.
std::shared_ptr<Watchers> quiet_watchers() { return std::make_shared<Watchers>(std::nullopt, [](const FsEvent&) {}); }

// Folders come before files, and each group is sorted by byte value: "B.txt" (0x42) stands before
// "a.log" (0x61). An ignored folder has no "children" key, while an empty visible one has an empty
// list. `.git` is left out, and a link to a folder is listed as a file.
TEST(FileTree, GoldenTreeOfABuiltProject) {
  FileTree outside;
  FileTree tree;
  tree.file(".gitignore", "build/\n*.log\n");
  tree.file("b.txt");
  tree.file("B.txt");
  tree.file("a.log");
  tree.file("build/out.o");
  tree.folder("empty");
  tree.file("src/main.c");
  tree.file("src/main.c.orig");
  tree.folder(".git/objects");
  tree.link("linked", outside.root());
  // The byte 0xFF is not valid UTF-8 and could not stand in JSON. The answer is expected to carry
  // U+FFFD (EF BF BD) in its place, in both the name and the path.
  tree.file(std::string("bad-\xFF"), "");
  testing::CommandHarness harness;
  harness.add_state(quiet_watchers());
  // The root is passed with a trailing slash, and the expected paths still have a single slash
  // after it.
  auto answer = harness.call("fs_tree", {{"root", tree.root() + "/"}});
  ASSERT_TRUE(answer.ok()) << answer.data;
  const std::string r = tree.root() + "/";
  // Compared as raw text, so key order, entry order and absent keys are part of the contract.
  const std::string expected =
      R"([{"name":"build","path":")" + r + R"(build","kind":"dir","ignored":true},)"
      R"({"name":"empty","path":")" + r + R"(empty","kind":"dir","children":[]},)"
      R"({"name":"src","path":")" + r + R"(src","kind":"dir","children":[)"
      R"({"name":"main.c","path":")" + r + R"(src/main.c","kind":"file"},)"
      R"({"name":"main.c.orig","path":")" + r + R"(src/main.c.orig","kind":"file"}]},)"
      R"({"name":".gitignore","path":")" + r + R"(.gitignore","kind":"file"},)"
      R"({"name":"B.txt","path":")" + r + R"(B.txt","kind":"file"},)"
      R"({"name":"a.log","path":")" + r + R"(a.log","kind":"file","ignored":true},)"
      R"({"name":"b.txt","path":")" + r + R"(b.txt","kind":"file"},)"
      R"({"name":"bad-)" "\xEF\xBF\xBD" R"(","path":")" + r + "bad-\xEF\xBF\xBD" R"(","kind":"file"},)"
      R"({"name":"linked","path":")" + r + R"(linked","kind":"file"}])";
  EXPECT_EQ(answer.data, expected);
  EXPECT_EQ(harness.call("fs_tree", {{"root", tree.path("nope")}}).error(), "pasta `" + tree.path("nope") + "` não existe");
}

// Asking for an ignored folder by name lists one level of it: "deep" comes back without children.
// Its entries match no pattern themselves but are flagged ignored because "build/" covers their
// parent.
TEST(FileTree, ListingOpensIgnoredFoldersButNeverGit) {
  FileTree tree;
  tree.file(".gitignore", "build/\n");
  tree.file("build/deep/x.o");
  tree.file("build/y.o");
  tree.folder(".git/info");
  tree.folder("node_modules");
  testing::CommandHarness harness;
  harness.add_state(quiet_watchers());
  auto list = [&](const std::string& root, const std::string& dir) {
    return harness.call("fs_list_dir", {{"root", root}, {"dir", dir}});
  };
  auto build = list(tree.root(), tree.path("build"));
  ASSERT_TRUE(build.ok()) << build.data;
  // Parsed before comparing, so key order is free here, but the order of the entries still counts.
  EXPECT_EQ(build.json(), nlohmann::json::parse(R"([{"name":"deep","path":")" + tree.path("build/deep") +
                                                R"(","kind":"dir","ignored":true},{"name":"y.o","path":")" +
                                                tree.path("build/y.o") + R"(","kind":"file","ignored":true}])"));
  EXPECT_EQ(list(tree.root(), tree.path(".git/info")).error(),
            "pasta `" + tree.path(".git/info") + "` não pode ser listada (`.git` fica fora da árvore)");
  // The listed folder exists; the root is what fails, so the error must name the root.
  EXPECT_EQ(list(tree.path("nope"), tree.root()).error(),
            "raiz `" + tree.path("nope") + "` inacessível: No such file or directory");
  EXPECT_TRUE(list(tree.root(), tree.path("node_modules")).ok());
}

TEST(FileTree, AnUnreadableVisibleFolderFailsTheWholeWalk) {
  // Mode 0 does not keep root from reading a folder, so the failure below needs an ordinary user.
  if (testing::rerun_as_unprivileged_user()) return;
  FileTree tree;
  tree.file("ok/a.txt");
  tree.folder("locked");
  ASSERT_EQ(::chmod(tree.path("locked").c_str(), 0), 0);
  auto watchers = quiet_watchers();
  auto result = project_tree(*watchers, tree.root());
  // "ok" is readable, yet no partial tree is returned: one unreadable visible folder turns the
  // whole result into an error.
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "não foi possível listar `" + tree.path("locked") + "`: Permission denied");
}

// A walk that runs until the test lets it end.
struct HeldWalk {
  // Set by the walk as it begins. A promise takes one value, so a second walk on the same object
  // would throw instead of passing unnoticed.
  std::promise<void> started;
  std::promise<void> release;
  // Initialized from `release`, which therefore has to be declared before it.
  std::shared_future<void> released{release.get_future().share()};
};

// Adds a slash only when the root lacks one: "/p" and "/p/" both give "/p/f", but "/p//" gives
// "/p//f". The root must not be empty, since `back()` needs a character.
std::string expected_path(const std::string& root) { return root + (root.back() == '/' ? "f" : "/f"); }

TEST(FileTree, CallersDuringAWalkShareExactlyOneMoreWalk) {
  TreeWalkGroups groups;
  HeldWalk first, second;
  std::atomic<int> second_walks{0};
  // The walk copies the root but refers to `held`, which must outlive the thread that runs it. The
  // entry's path shows which spelling of the root a result was made for.
  auto walk_for = [](const std::string& root, HeldWalk& held, std::atomic<int>* count) {
    return [root, &held, count]() -> TreeResult {
      if (count) ++*count;
      held.started.set_value();
      held.released.wait();
      std::vector<TreeEntry> entries(1);
      entries[0].path = expected_path(root);
      return entries;
    };
  };
  auto solo = std::async(std::launch::async, [&] { return groups.run("/p", "/p", walk_for("/p", first, nullptr)); });
  // The batch must arrive while the first walk is running, so wait until that walk has really
  // begun.
  first.started.get_future().wait();
  const std::vector<std::string> roots = {"/p/", "/p", "/p//"};
  std::vector<std::future<TreeResult>> batch;
  for (const auto& root : roots)
    batch.push_back(std::async(std::launch::async, [&, root] { return groups.run(root, "/p", walk_for(root, second, &second_walks)); }));
  while (groups.batch_size("/p") < 3) std::this_thread::yield();
  // Released only after three callers are waiting. One that came later could miss the shared walk
  // and start another, which would break the counts below.
  first.release.set_value();
  // The second walk must be under way before the late caller arrives, because joining a walk that
  // has already begun could hand back stale entries.
  second.started.get_future().wait();
  auto late = std::async(std::launch::async, [&] {
    return groups.run("/p", "/p", []() -> TreeResult { return std::vector<TreeEntry>{}; });
  });
  while (groups.batch_size("/p") < 1) std::this_thread::yield();
  second.release.set_value();

  EXPECT_EQ(solo.get()->at(0).path, "/p/f");
  // One walk served three callers, yet each result must use the caller's own spelling of the root.
  for (std::size_t i = 0; i < batch.size(); ++i) EXPECT_EQ(batch[i].get()->at(0).path, expected_path(roots[i]));
  EXPECT_TRUE(late.get()->empty()) << "a caller during the second walk gets a walk of its own";
  EXPECT_EQ(second_walks, 1);
  // One walk for the solo caller, one shared by the batch of three and one for the late caller.
  EXPECT_EQ(groups.walks_started(), 3u);
}

}  // namespace
}  // namespace korvane
