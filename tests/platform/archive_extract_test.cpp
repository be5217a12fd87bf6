// Unpacking packages: entries that would land outside the destination are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/archive_extract.h"
#include "platform/child_process.h"
#include "support/temp_env.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

TEST(ArchiveExtract, RefusesEntriesThatLeaveTheDestination) {
  testing::TempEnv env;
  const fs::path source = env.root() / "source";
  fs::create_directories(source / "sub");
  std::ofstream(source / "sub" / "file.txt") << "inside";
  fs::create_symlink("file.txt", source / "sub" / "near");
  fs::create_symlink("../../outside", source / "sub" / "far");
  fs::create_symlink("/etc/passwd", source / "absolute");

  struct Row {
    const char* name;
    std::vector<std::string> tar_args;  // after "-czf ARCHIVE -C source"
    std::string refusal;                // empty: extracts
  };
  const std::vector<Row> rows = {
      {"plain files and a link inside", {"sub/file.txt", "sub/near"}, ""},
      {"climbing path", {"--transform=s,^,../,", "sub/file.txt"}, "pacote com caminho recusado"},
      {"absolute path", {"-P", "--transform=s,^,/tmp/korvane-escape-,", "sub/file.txt"}, "pacote com caminho recusado"},
      {"link climbing out", {"sub/far"}, "pacote com link para fora"},
      {"link to an absolute path", {"absolute"}, "pacote com link para fora"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path archive = env.root() / "package.tar.gz";
    std::vector<std::string> args = {"-czf", archive.string(), "-C", source.string()};
    args.insert(args.end(), row.tar_args.begin(), row.tar_args.end());
    ASSERT_TRUE(run_captured(ChildSpec{"tar", args}, std::chrono::seconds(30)).status.success());
    const fs::path destination = env.root() / "out";
    fs::create_directories(destination);

    auto extracted = extract_tar_gz(archive, destination);
    if (row.refusal.empty()) {
      ASSERT_TRUE(extracted) << extracted.error();
      EXPECT_EQ(testing::read_file_text(destination / "sub" / "near"), "inside");
    } else {
      ASSERT_FALSE(extracted);
      EXPECT_EQ(extracted.error().rfind(row.refusal, 0), 0u) << extracted.error();
    }
    EXPECT_FALSE(fs::exists(env.root() / "outside"));
    EXPECT_FALSE(fs::exists("/tmp/korvane-escape-sub"));
    fs::remove_all(destination);
    fs::remove(archive);
  }
}

}  // namespace
}  // namespace korvane
