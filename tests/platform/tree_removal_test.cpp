// Removing a tree this user owns whatever the modes of its folders, without following links.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/tree_removal.h"
#include "support/temp_env.h"
#include "support/unprivileged.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// Sets up folders that deny writing or searching, with links leading out of the tree, and checks
// that remove_tree clears the whole tree while the links' targets keep both content and mode.
TEST(TreeRemoval, RemovesFoldersTheirOwnerMayNotWriteOrSearchAndNeverFollowsLinks) {
  // Root may write anywhere: the folders' modes only stand in the way of an ordinary user.
  if (testing::rerun_as_unprivileged_user()) return;
  testing::TempEnv env;
  const fs::path outside = env.root() / "outside";
  fs::create_directories(outside / "kept");
  std::ofstream(outside / "kept" / "file") << "kept";
  // Read-only, so that a mode change made through a link would show in the check after the
  // removal.
  fs::permissions(outside / "kept", fs::perms(0555));

  const fs::path tree = env.root() / "tree";
  fs::create_directories(tree / "open" / "read-only" / "deeper");
  fs::create_directories(tree / "sealed" / "inner");
  std::ofstream(tree / "open" / "read-only" / "deeper" / "file") << "x";
  std::ofstream(tree / "sealed" / "inner" / "file") << "y";
  std::ofstream(tree / "sealed" / "unreadable") << "z";
  fs::permissions(tree / "sealed" / "unreadable", fs::perms::none);
  fs::create_directory_symlink(outside, tree / "open" / "to-outside");
  fs::create_directory_symlink(outside / "kept", tree / "sealed" / "to-kept");
  // Modes are set last and from the inside out: once "sealed" has no permissions, nothing below it
  // can be reached any more.
  fs::permissions(tree / "open" / "read-only", fs::perms(0555));
  fs::permissions(tree / "sealed" / "inner", fs::perms(0500));
  fs::permissions(tree / "sealed", fs::perms::none);
  fs::permissions(tree, fs::perms(0555));

  auto removed = remove_tree(tree);
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
  EXPECT_EQ(testing::read_file_text(outside / "kept" / "file"), "kept") << "links are removed, never followed";
  EXPECT_EQ(fs::status(outside / "kept").permissions(), fs::perms(0555)) << "nothing outside changes mode";

  EXPECT_TRUE(remove_tree(tree)) << "a missing path is already removed";
  // The path given may also be a single file or a link; neither is a folder to descend into.
  std::ofstream(env.root() / "single") << "s";
  EXPECT_TRUE(remove_tree(env.root() / "single"));
  EXPECT_FALSE(fs::exists(env.root() / "single"));
  fs::create_directory_symlink(outside, env.root() / "link");
  EXPECT_TRUE(remove_tree(env.root() / "link"));
  // symlink_status looks at the link itself, so a link left behind would be noticed whatever its
  // target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(env.root() / "link")));
  EXPECT_TRUE(fs::exists(outside / "kept" / "file"));
  // Gives the write permission back so that an ordinary cleanup can empty the folder.
  fs::permissions(outside / "kept", fs::perms(0755));
}

TEST(TreeRemoval, NamesWhatItCouldNotRemove) {
  if (testing::rerun_as_unprivileged_user()) return;
  testing::TempEnv env;
  // A folder of someone else's: its mode cannot be changed by this user.
  const fs::path foreign = "/";
  auto refused = remove_tree(foreign / "proc" / "1");
  ASSERT_FALSE(refused);
  // A search and not an exact match, because the entry that failed may lie deeper, and its path
  // would still contain "/proc/1".
  EXPECT_NE(refused.error().find("/proc/1"), std::string::npos) << refused.error();
}

}  // namespace
}  // namespace korvane
