/*
 * Checks how the data folder is chosen from the environment and how a clock reading becomes whole
 * seconds. Every table row is applied to its own TempEnv before data_dir and data_dir_from_env
 * run; the two must agree on the path, yet they fail with different texts. Looking the folder up
 * must not create it.
 */
#include <gtest/gtest.h>

#include "store/clock.h"
#include "store/data_dir.h"
#include "support/temp_env.h"

namespace korvane {
namespace {

using testing::TempEnv;

struct DataDirCase {
  const char* name;
  std::optional<std::string> korvane_data_dir, xdg_data_home, home;
  std::optional<std::string> expected;  // none: no folder
};

TEST(DataDir, FollowsTheOverrideThenTheUserDataFolder) {
  // An override that is valid and not blank wins and is used as it stands after trimming.
  // Otherwise com.korvane.app is appended to an absolute XDG_DATA_HOME, or to .local/share under
  // HOME.
  const DataDirCase cases[] = {
      {"override trimmed", "  /srv/k dados \t", "/xdg", "/home/u", "/srv/k dados"},
      {"blank override ignored", " \t ", std::nullopt, "/home/u", "/home/u/.local/share/com.korvane.app"},
      {"empty override ignored", "", "/xdg", "/home/u", "/xdg/com.korvane.app"},
      {"invalid UTF-8 override ignored", "/dados\xff", "/xdg", "/home/u", "/xdg/com.korvane.app"},
      {"relative XDG_DATA_HOME ignored", std::nullopt, "rel/share", "/home/u", "/home/u/.local/share/com.korvane.app"},
      {"nothing known", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"override alone", "/d", std::nullopt, std::nullopt, "/d"},
  };
  for (const auto& c : cases) {
    TempEnv env;
    env.set("KORVANE_DATA_DIR", c.korvane_data_dir);
    env.set("XDG_DATA_HOME", c.xdg_data_home);
    env.set("HOME", c.home);
    auto app = data_dir();
    auto from_env = data_dir_from_env();
    if (c.expected) {
      ASSERT_TRUE(app.ok()) << c.name << ": " << app.error();
      ASSERT_TRUE(from_env.ok()) << c.name << ": " << from_env.error();
      EXPECT_EQ(app->string(), *c.expected) << c.name;
      EXPECT_EQ(from_env->string(), *c.expected) << c.name;
    } else {
      ASSERT_FALSE(app.ok()) << c.name;
      EXPECT_EQ(app.error(), "asset not found: app data dir");
      EXPECT_EQ(from_env.error(), "diretório de dados indisponível (defina KORVANE_DATA_DIR ou HOME)");
    }
  }
}

TEST(DataDir, LookupCreatesNothing) {
  TempEnv env;
  env.set("KORVANE_DATA_DIR", (env.root() / "novo").string());
  ASSERT_TRUE(data_dir().ok());
  EXPECT_FALSE(std::filesystem::exists(env.root() / "novo"));
}

TEST(Clock, CountsWholeSecondsAndNeverGoesBelowZero) {
  // One nanosecond before the epoch: clamped to 0, because a negative count would wrap in an
  // unsigned result.
  EXPECT_EQ(unix_secs_from({-1, 999999999}), 0u);
  EXPECT_EQ(unix_secs_from({-86400 * 365, 0}), 0u);
  // The nanoseconds are dropped, not rounded up to 1714568646.
  EXPECT_EQ(unix_secs_from({1714568645, 999999999}), 1714568645u);
  EXPECT_GT(now_unix_secs(), 1700000000u);
}

}  // namespace
}  // namespace korvane
