// Unpacking packages: entries that would land outside the destination, links of any kind and
// archives past the limits are refused; folders stay removable by their owner, and nothing keeps
// a setuid, setgid or sticky bit or write permission for the group or others.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/archive_extract.h"
#include "platform/child_process.h"
#include "support/crafted_archive.h"
#include "support/temp_env.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// One archive to pack and the outcome of extracting it. A row that extracts must include
// sub/file.txt, because extract_rows reads that file back.
struct Row {
  const char* name;
  std::vector<std::string> tar_args;  // after "-czf ARCHIVE -C source"
  // Only the start of the message is compared, so it may go on after this text.
  std::string refusal;                // empty: extracts
  ExtractLimits limits = {};
};

// Packs each row's members of `source` and extracts them into a fresh folder.
void extract_rows(const testing::TempEnv& env, const fs::path& source, const std::vector<Row>& rows) {
  for (const auto& row : rows) {
    // Adds the row's name to each failure below, as the assertions don't print it themselves.
    SCOPED_TRACE(row.name);
    const fs::path archive = env.root() / "package.tar.gz";
    std::vector<std::string> args = {"-czf", archive.string(), "-C", source.string()};
    args.insert(args.end(), row.tar_args.begin(), row.tar_args.end());
    // A failed ASSERT leaves this helper only: the remaining rows are skipped, but the calling
    // test goes on after the call.
    ASSERT_TRUE(run_captured(ChildSpec{"tar", args}, std::chrono::seconds(30)).status.success());
    const fs::path destination = env.root() / "out";
    fs::create_directories(destination);

    auto extracted = extract_tar_gz(archive, destination, row.limits);
    if (row.refusal.empty()) {
      ASSERT_TRUE(extracted) << extracted.error();
      EXPECT_EQ(testing::read_file_text(destination / "sub" / "file.txt"), "inside");
    } else {
      ASSERT_FALSE(extracted);
      // rfind with position 0 can match only at the start, so a result of 0 means the message
      // begins with the refusal.
      EXPECT_EQ(extracted.error().rfind(row.refusal, 0), 0u) << extracted.error();
    }
    // symlink_status doesn't follow links, so even a dangling link left at this place would be
    // noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(env.root() / "outside")));
    // The row with an absolute path renames sub/file.txt to /tmp/korvane-escape-sub/file.txt, so
    // an escape would create this folder.
    EXPECT_FALSE(fs::exists("/tmp/korvane-escape-sub"));
    // Both names are used again by the next row, which must not find files of this one.
    fs::remove_all(destination);
    fs::remove(archive);
  }
}

TEST(ArchiveExtract, RefusesPathsThatLeaveTheDestinationAndEveryLink) {
  testing::TempEnv env;
  const fs::path source = env.root() / "source";
  fs::create_directories(source / "sub");
  std::ofstream(source / "sub" / "file.txt") << "inside";
  fs::create_symlink("file.txt", source / "sub" / "near");
  // Seen from out/sub, two steps up lead to the folder that holds `out`, so the target is the
  // `outside` that extract_rows looks for.
  fs::create_symlink("../../outside", source / "sub" / "far");
  fs::create_symlink("/etc/passwd", source / "absolute");
  // Each link read alone stays inside; together they lead out of the folder.
  fs::create_symlink(".", source / "e");
  // Read as text, "e/.." cancels out and leaves "outside" within the folder. Followed on disk, e
  // is the folder itself, so ".." climbs to its parent and the link ends beside the destination.
  fs::create_symlink("e/../outside", source / "korvane");
  // tar stores the second name of a file as a hard link only when the first is in the same
  // archive, so that row packs both names.
  fs::create_hard_link(source / "sub" / "file.txt", source / "sub" / "same");

  // --transform rewrites the member names while packing: "s,^,../," turns sub/file.txt into
  // ../sub/file.txt. -P is needed for the absolute path, since tar otherwise strips the leading
  // slash.
  extract_rows(env, source,
               {
                   {"plain files", {"sub/file.txt"}, ""},
                   {"climbing path", {"--transform=s,^,../,", "sub/file.txt"}, "pacote com caminho recusado"},
                   {"absolute path", {"-P", "--transform=s,^,/tmp/korvane-escape-,", "sub/file.txt"}, "pacote com caminho recusado"},
                   {"a link inside", {"sub/file.txt", "sub/near"}, "o pacote contém links"},
                   {"a link climbing out", {"sub/far"}, "o pacote contém links"},
                   {"a link to an absolute path", {"absolute"}, "o pacote contém links"},
                   {"a chain of links that leads out", {"e", "korvane"}, "o pacote contém links"},
                   {"a hard link", {"sub/file.txt", "sub/same"}, "o pacote contém links"},
               });
}

TEST(ArchiveExtract, RefusesAnArchivePastItsLimits) {
  testing::TempEnv env;
  const fs::path source = env.root() / "source";
  fs::create_directories(source / "sub");
  std::ofstream(source / "sub" / "file.txt") << "inside";  // 6 bytes
  std::ofstream(source / "sub" / "more.txt") << "more";    // 4 bytes
  // Declares 1 GiB and one byte in an archive of a few hundred bytes.
  std::ofstream(source / "sparse");
  // Growing the file writes no data, and --sparse makes tar record the hole instead of a gibibyte
  // of zeros.
  fs::resize_file(source / "sparse", (1ull << 30) + 1);

  // The two files hold 6 + 4 = 10 bytes, so a limit of 10 passes and 9 refuses. Packing "sub" adds
  // the folder itself to its two files, which makes three entries against a limit of 2, while the
  // 10 bytes stay far below 100.
  extract_rows(env, source,
               {
                   {"at both limits", {"sub/file.txt", "sub/more.txt"}, "", ExtractLimits{10, 2}},
                   {"one byte more", {"sub/file.txt", "sub/more.txt"}, "o pacote se expande além de 9 bytes",
                    ExtractLimits{9, 2}},
                   {"one entry more", {"sub"}, "o pacote tem mais de 2 entradas", ExtractLimits{100, 2}},
                   {"a sparse file past the default size", {"--sparse", "sparse"}, "o pacote se expande além de 1 GiB"},
               });
}

TEST(ArchiveExtract, FoldersKeepTheirOwnersBitsAndFilesTheirModes) {
  testing::TempEnv env;
  const fs::path archive = env.root() / "package.tar.gz";
  // The modes are written straight into the archive. Folders that their owner could not write to
  // or enter come before their contents, so extraction has to fill them in spite of the packed
  // mode.
  testing::write_crafted_tar_gz(archive, {
                                             {"read-only", 0555, true},
                                             {"read-only/file", 0444, false, "r"},
                                             {"sealed", 0000, true},
                                             {"sealed/inner", 0050, true},
                                             {"sealed/inner/file", 0000, false, "s"},
                                         });
  const fs::path destination = env.root() / "out";
  fs::create_directories(destination);
  auto extracted = extract_tar_gz(archive, destination);
  ASSERT_TRUE(extracted) << extracted.error();
  const struct {
    const char* path;
    fs::perms mode;
  } expected[] = {{"read-only", fs::perms(0755)},
                  {"read-only/file", fs::perms(0444)},
                  {"sealed", fs::perms(0700)},
                  {"sealed/inner", fs::perms(0750)},
                  {"sealed/inner/file", fs::perms::none}};
  // Folders gain the owner's three bits: 0555 becomes 0755, 0000 becomes 0700 and 0050 becomes
  // 0750. Files gain nothing, so 0444 and 0000 stay.
  for (const auto& row : expected)
    EXPECT_EQ(fs::symlink_status(destination / row.path).permissions(), row.mode) << row.path;
  // With mode 0000 an ordinary owner can't read the file, so it is opened up before its content is
  // checked.
  fs::permissions(destination / "sealed" / "inner" / "file", fs::perms(0600));
  EXPECT_EQ(testing::read_file_text(destination / "sealed" / "inner" / "file"), "s");
}

// A program that runs as whoever owns it, a folder that hands its group on, or a file anyone may
// change would come from the package's modes alone.
TEST(ArchiveExtract, DropsSpecialBitsAndWritePermissionForTheGroupAndOthers) {
  testing::TempEnv env;
  const struct {
    const char* path;
    // The mode as stored in the archive, special bits included.
    unsigned packed;
    bool folder;
    fs::perms unpacked;
  } rows[] = {
      {"setuid", 04755, false, fs::perms(0755)},
      {"setuid-setgid", 06755, false, fs::perms(0755)},
      {"setgid-written-by-all", 02777, false, fs::perms(0755)},
      {"written-by-all", 0666, false, fs::perms(0644)},
      {"group-written", 0460, false, fs::perms(0440)},
      {"owner-only", 0700, false, fs::perms(0700)},
      {"open-folder", 0777, true, fs::perms(0755)},
      {"sticky-folder", 01777, true, fs::perms(0755)},
      {"setgid-folder", 02770, true, fs::perms(0750)},
  };
  std::vector<testing::CraftedEntry> entries;
  // Folders carry no content; each file gets one byte.
  for (const auto& row : rows) entries.push_back({row.path, row.packed, row.folder, row.folder ? "" : "x"});
  const fs::path archive = env.root() / "package.tar.gz";
  testing::write_crafted_tar_gz(archive, entries);
  const fs::path destination = env.root() / "out";
  fs::create_directories(destination);
  auto extracted = extract_tar_gz(archive, destination);
  ASSERT_TRUE(extracted) << extracted.error();
  // The expected modes are the packed ones masked with 0755: 02777 gives 0755, 0666 gives 0644 and
  // 0460 gives 0440. permissions() also reports setuid, setgid and sticky, so a special bit left
  // behind fails the comparison.
  for (const auto& row : rows)
    EXPECT_EQ(fs::symlink_status(destination / row.path).permissions(), row.unpacked) << row.path;
}

}  // namespace
}  // namespace korvane
