// The `korvane` command for terminals: our link installed, reported and removed in an isolated
// HOME, and whatever else sits at that place left alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "commands/all_commands.h"
#include "support/command_harness.h"
#include "support/temp_store.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::CommandHarness;
using testing::TempStore;

nlohmann::json status(bool installed, const std::string& path) {
  return {{"installed", installed}, {"path", path}, {"installable", true}, {"hint", ""}};
}

class LauncherCommands : public ::testing::Test {
 protected:
  LauncherCommands() {
    fs::create_directories(path_dir());
    store_.env().set("PATH", path_dir().string());
    harness_.add_state(store_.shared());
  }
  fs::path path_dir() { return store_.env().root() / "path"; }
  fs::path link() { return store_.env().home() / ".local" / "bin" / "korvane"; }
  fs::path program() const { return fs::read_symlink("/proc/self/exe").parent_path() / "korvane"; }

  TempStore store_;
  CommandHarness harness_{launcher_commands()};
};

TEST_F(LauncherCommands, InstallsReportsAndRemovesOurLink) {
  ASSERT_TRUE(fs::exists(program())) << "the program is built beside the tests";
  EXPECT_EQ(harness_.call("korvane_installed").json(), status(false, ""));

  EXPECT_EQ(harness_.call("korvane_install").json(), status(true, link().string()));
  EXPECT_EQ(fs::read_symlink(link()), program());
  EXPECT_EQ(harness_.call("korvane_installed").json(), status(true, link().string()));
  EXPECT_EQ(harness_.call("korvane_install").json(), status(true, link().string())) << "installing twice is fine";

  EXPECT_EQ(harness_.call("korvane_remove").json(), status(false, ""));
  EXPECT_FALSE(fs::exists(fs::symlink_status(link())));
  EXPECT_EQ(harness_.call("korvane_remove").json(), status(false, "")) << "nothing to remove is fine";
}

TEST_F(LauncherCommands, CountsALinkSpelledAnotherWayToTheProgramAsOurs) {
  ASSERT_TRUE(fs::exists(program())) << "the program is built beside the tests";
  const fs::path through_folder_link = store_.env().root() / "programs";
  fs::create_directory_symlink(program().parent_path(), through_folder_link);
  fs::create_directories(link().parent_path());
  struct Row {
    const char* name;
    fs::path text;
  };
  const std::vector<Row> rows = {
      {"a dot-dot step", program().parent_path() / ".." / program().parent_path().filename() / "korvane"},
      {"a linked folder", through_folder_link / "korvane"},
      {"a relative text", fs::relative(program(), link().parent_path())},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fs::create_symlink(row.text, link());
    EXPECT_EQ(harness_.call("korvane_installed").json(), status(true, link().string()));
    EXPECT_EQ(harness_.call("korvane_install").json(), status(true, link().string()));
    EXPECT_EQ(fs::read_symlink(link()), row.text) << "an existing link of ours is kept as written";
    EXPECT_EQ(harness_.call("korvane_remove").json(), status(false, ""));
    EXPECT_FALSE(fs::exists(fs::symlink_status(link())));
  }
}

TEST_F(LauncherCommands, ReportsTheFirstCommandOnTheSearchPath) {
  const fs::path found = path_dir() / "korvane";
  std::ofstream(found) << "#!/bin/sh\n";
  fs::permissions(found, fs::perms::owner_all);
  EXPECT_EQ(harness_.call("korvane_installed").json(), status(true, found.string()));
}

TEST_F(LauncherCommands, NeverReplacesOrRemovesAForeignCommand) {
  fs::create_directories(link().parent_path());
  struct Row {
    const char* name;
    std::function<void()> make;
  };
  const std::vector<Row> rows = {
      {"a file", [&] { std::ofstream(link()) << "mine"; }},
      {"a link elsewhere", [&] { fs::create_symlink("/bin/true", link()); }},
      {"a dangling link", [&] { fs::create_symlink(store_.env().root() / "gone" / "korvane", link()); }},
      {"a folder", [&] { fs::create_directory(link()); }},
  };
  const std::string foreign = "já existe um `korvane` em " + link().string() + " que não é deste aplicativo";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    row.make();
    struct stat before{};
    ASSERT_EQ(::lstat(link().c_str(), &before), 0);
    EXPECT_EQ(harness_.call("korvane_install").error(), foreign);
    EXPECT_EQ(harness_.call("korvane_remove").error(), foreign + "; nada foi removido");
    struct stat after{};
    ASSERT_EQ(::lstat(link().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (fs::is_regular_file(fs::symlink_status(link()))) {
      EXPECT_EQ(testing::read_file_text(link()), "mine");
    }
    fs::remove_all(link());
  }
}

}  // namespace
}  // namespace korvane
