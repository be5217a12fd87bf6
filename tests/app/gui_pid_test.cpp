/*
 * Checks the file through which a running program makes its process id known. write_gui_pid
 * creates the folders it needs and answers nothing on success or a message naming the path that
 * failed. remove_gui_pid_if_ours deletes the file only when the number in it is this process's id.
 * Every test works in a temporary environment of its own.
 */
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "app/gui_pid.h"
#include "support/temp_env.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;


TEST(GuiPid, IsWrittenOverAnEarlierProcesssIdInAFreshFolder) {
  testing::TempEnv env;
  const fs::path dir = env.root() / "novo" / "dados";
  ASSERT_EQ(write_gui_pid(dir), std::nullopt);
  EXPECT_EQ(testing::read_file_text(dir / "gui.pid"), std::to_string(getpid()) + "\n");
  std::ofstream(dir / "gui.pid") << "1234567\n";
  ASSERT_EQ(write_gui_pid(dir), std::nullopt);
  EXPECT_EQ(testing::read_file_text(dir / "gui.pid"), std::to_string(getpid()) + "\n");
}

TEST(GuiPid, FailuresNameWhatCouldNotBeDone) {
  testing::TempEnv env;
  std::ofstream(env.root() / "arquivo") << "x";
  // A regular file stands where a parent folder is needed, so creating the folder fails before any
  // writing.
  const fs::path below_file = env.root() / "arquivo" / "dados";
  EXPECT_EQ(write_gui_pid(below_file), "não foi possível criar " + below_file.string() + ": Not a directory");
  fs::create_directories(env.data_dir() / "gui.pid");
  EXPECT_EQ(write_gui_pid(env.data_dir()),
            "não foi possível gravar " + (env.data_dir() / "gui.pid").string() + ": Is a directory");
}

// The content is judged as a number, not as text: blanks around it, a plus sign or a leading zero
// still match, while trailing letters, a minus sign or a number too large do not.
TEST(GuiPid, GoesAtExitOnlyWhileItNamesThisProcess) {
  testing::TempEnv env;
  const std::string mine = std::to_string(getpid());
  struct Case {
    std::optional<std::string> content;  // none: no file
    bool removed;
  } cases[] = {
      {mine + "\n", true},
      {mine, true},
      {"  " + mine + " \r\n", true},
      {"+" + mine + "\n", true},
      {"0" + mine + "\n", true},
      {std::to_string(getpid() + 1) + "\n", false},
      {"-" + mine + "\n", false},
      {mine + "x\n", false},
      {"99999999999999999999999\n", false},
      {"", false},
      {std::nullopt, false},
  };
  const fs::path file = env.data_dir() / "gui.pid";
  for (const auto& c : cases) {
    fs::remove(file);
    if (c.content) std::ofstream(file, std::ios::binary) << *c.content;
    remove_gui_pid_if_ours(env.data_dir());
    // With no content the file was never there, so it is absent although nothing was removed.
    EXPECT_EQ(!fs::exists(file), c.removed || !c.content) << c.content.value_or("<none>");
    if (c.content && !c.removed) {
      EXPECT_EQ(testing::read_file_text(file), *c.content);
    }
  }
}

}  // namespace
}  // namespace korvane
