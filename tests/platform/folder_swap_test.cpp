// Exchanging two folders in one step, and asking the file system whether it can.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "platform/folder_swap.h"
#include "support/temp_env.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// A set, because directory_iterator gives entries in no fixed order; it looks at one level and
// does not descend.
std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

TEST(FolderSwap, ExchangesTwoFoldersAndProbesWithoutLeavingAnything) {
  testing::TempEnv env;
  const fs::path parent = env.root() / "programs";
  fs::create_directories(parent / "current");
  fs::create_directories(parent / "replacement");
  // Both folders hold a file of the same name with different text, so reading it tells which
  // folder now stands under which name.
  std::ofstream(parent / "current" / "which") << "old";
  std::ofstream(parent / "replacement" / "which") << "new";

  auto exchangeable = folders_exchangeable_in(parent);
  // Two answers in one value: whether the probe could run at all, and then, through *exchangeable,
  // whether folders can be exchanged.
  ASSERT_TRUE(exchangeable) << exchangeable.error();
  EXPECT_TRUE(*exchangeable) << "the test's file system exchanges folders";
  EXPECT_EQ(names_in(parent), (std::set<std::string>{"current", "replacement"})) << "the probe's folders are gone";

  ASSERT_TRUE(exchange_folders(parent / "replacement", parent / "current"));
  // Both sides are read, since a plain replacement would also put "new" here but lose the old
  // folder.
  EXPECT_EQ(testing::read_file_text(parent / "current" / "which"), "new");
  EXPECT_EQ(testing::read_file_text(parent / "replacement" / "which"), "old");

  const auto failed = exchange_folders(parent / "missing", parent / "current");
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(testing::read_file_text(parent / "current" / "which"), "new") << "a failed exchange changes nothing";
  EXPECT_FALSE(folders_exchangeable_in(parent / "missing").ok()) << "no scratch folders where there is no folder";
}

}  // namespace
}  // namespace korvane
