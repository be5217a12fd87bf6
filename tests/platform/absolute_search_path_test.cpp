/*
 * Checks how a PATH value is reduced to its absolute folders, first through a function that
 * returns the kept path and the dropped entries, then through the start-up step that rewrites the
 * PATH of the process and returns a line about it. Where no folder survives, the expected result
 * is the system's default path.
 */
#include "platform/absolute_search_path.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "support/temp_env.h"

namespace korvane {
namespace {

TEST(AbsoluteSearchPath, KeepsOnlyAbsoluteFoldersAndFallsBackToTheSystemsDefault) {
  const std::string fallback = system_search_path();
  // The default is the expected result of several rows, so it must itself begin with an absolute
  // folder.
  ASSERT_EQ(fallback.front(), '/');
  struct Case {
    const char* title;
    std::optional<std::string> path;  // none: PATH is not set
    std::string kept;
    // Listed in their order in PATH; an empty entry appears as an empty string.
    std::vector<std::string> dropped;
  } cases[] = {
      {"only absolute folders", "/usr/local/bin/:/usr/bin:/bin", "/usr/local/bin/:/usr/bin:/bin", {}},
      {"a folder name with a space", "/opt/my tools/bin:/usr/bin", "/opt/my tools/bin:/usr/bin", {}},
      {"leading empty entry", ":/usr/bin:/bin", "/usr/bin:/bin", {""}},
      {"empty entry between two", "/usr/bin::/bin", "/usr/bin:/bin", {""}},
      {"trailing ':'", "/usr/bin:/bin:", "/usr/bin:/bin", {""}},
      {"the current folder", ".:/usr/bin", "/usr/bin", {"."}},
      {"a bare folder name", "bin:/usr/bin:/bin", "/usr/bin:/bin", {"bin"}},
      {"a relative path", "/usr/bin:./x:../y/bin", "/usr/bin", {"./x", "../y/bin"}},
      {"a home shorthand the shell never expanded", "~/bin:/usr/bin", "/usr/bin", {"~/bin"}},
      {"a working folder in /proc", "/proc/self/cwd/bin:/usr/bin:/proc/42/cwd", "/usr/bin",
       {"/proc/self/cwd/bin", "/proc/42/cwd"}},
      {"all relative", "bin:.:", fallback, {"bin", ".", ""}},
      {"empty", "", fallback, {""}},
      {"not set", std::nullopt, fallback, {}},
  };
  // For "bin:.:" the entries are "bin", "." and an empty one after the last colon; all three are
  // dropped and the default takes over. An empty PATH counts as one empty entry, while an unset
  // PATH drops nothing.
  for (const auto& c : cases) {
    const AbsoluteSearchPath kept = absolute_search_path(c.path);
    EXPECT_EQ(kept.path, c.kept) << c.title;
    EXPECT_EQ(kept.dropped, c.dropped) << c.title;
  }
}

TEST(AbsoluteSearchPath, StartUpSetsTheProcessPathAndSaysWhatItDropped) {
  testing::TempEnv env;
  struct Case {
    const char* title;
    std::optional<std::string> path;
    std::string after;
    // None when PATH was already absolute and stays as it is.
    std::optional<std::string> line;
  } cases[] = {
      {"already absolute", "/usr/bin:/bin", "/usr/bin:/bin", std::nullopt},
      {"relative entries", "bin::/usr/bin:.", "/usr/bin",
       "PATH sem entradas vazias ou relativas: removidas \"bin\", \"\", \".\"; usando \"/usr/bin\""},
      {"a working folder in /proc", "/proc/self/cwd:/usr/bin", "/usr/bin",
       "PATH sem entradas vazias ou relativas: removidas \"/proc/self/cwd\"; usando \"/usr/bin\""},
      {"not set", std::nullopt, system_search_path(), "PATH ausente: usando \"" + system_search_path() + "\""},
  };
  for (const auto& c : cases) {
    env.set("PATH", c.path);
    EXPECT_EQ(keep_absolute_search_path(), c.line) << c.title;
    const char* now = std::getenv("PATH");
    // A std::string must not be built from a null pointer, so the test stops here if PATH is
    // unset.
    ASSERT_NE(now, nullptr) << c.title;
    EXPECT_EQ(std::string(now), c.after) << c.title;
  }
}

}  // namespace
}  // namespace korvane
