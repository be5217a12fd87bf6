/*
 * Tests the engine commands against a temporary store and three folders of fake executables. The
 * fixture shares one store between the test and the command harness, so a test can place a cached
 * path or read back what a command stored. A resolve merges the cached search path with the
 * process PATH, writes the result back to the cache and reports claude, codex and agent in that
 * order. Because of that write, a test that needs an uncached start has to delete the cache or
 * begin with a fresh fixture.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engines/search_path.h"
#include "store/prefs.h"
#include "support/command_harness.h"
#include "support/temp_store.h"

namespace korvane {
namespace {

using nlohmann::json;
using testing::CommandHarness;
using testing::TempStore;

class EnginesCommands : public ::testing::Test {
 protected:
  // PATH starts as c alone, so a program in a or b is found only after a test brings that folder
  // in through the cache, the login shell or PATH itself.
  EnginesCommands() {
    harness.add_state(temp.shared());
    for (const char* dir : {"a", "b", "c"}) std::filesystem::create_directories(root / dir);
    temp.env().set("PATH", dir("c"));
  }

  std::string dir(const char* name) const { return (root / name).string(); }
  void file(const std::string& path, bool executable) {
    // The temporary stream closes the file at the end of this statement, before chmod and before a
    // command looks at it.
    std::ofstream(path) << "#!/bin/sh\n";
    chmod(path.c_str(), executable ? 0755 : 0644);
  }
  // path is JSON rather than text so that null can stand for an engine that was not found.
  json entry(const char* name, json path, const char* origin, bool exists) {
    return {{"name", name}, {"path", path}, {"origin", origin}, {"exists", exists}};
  }

  // Declared before root, whose initializer asks temp for its folder; members are initialized in
  // this order.
  TempStore temp;
  std::filesystem::path root = temp.env().root() / "tools";
  CommandHarness harness;
};

TEST_F(EnginesCommands, ResolveFindsEachExecutableAlongTheMergedPathAndCachesIt) {
  file(dir("a") + "/claude", true);
  file(dir("b") + "/claude", true);
  file(dir("a") + "/codex", false);  // not executable: passed over
  file(dir("c") + "/codex", true);
  std::filesystem::create_directory(dir("b") + "/agent");  // a folder is not an executable
  // Cached entries go before the c of PATH, and the slash after b is kept, so the merge is a:b/:c.
  // claude exists in both a and b, and the one in a wins because a is searched first.
  ASSERT_TRUE(write_pref(temp.store(), kPathCacheKey, dir("a") + ":" + dir("b") + "/"));

  const json report = harness.call("engines_resolve").json();
  const std::string merged = dir("a") + ":" + dir("b") + "/:" + dir("c");
  EXPECT_EQ(report, json({{"engines",
                           {entry("claude", dir("a") + "/claude", "PATH", true),
                            entry("codex", dir("c") + "/codex", "PATH", true), entry("agent", nullptr, "none", false)}},
                          {"path", merged},
                          {"os", "linux"}}));
  EXPECT_EQ(*read_pref(temp.store(), kPathCacheKey), merged);
}

TEST_F(EnginesCommands, ResolveWithoutCacheUsesAndCachesThisProcessPath) {
  // The empty piece between the colons is dropped but the repeat of c stays: with no cached
  // entries, PATH is not freed of duplicates.
  temp.env().set("PATH", dir("c") + "::" + dir("c"));
  EXPECT_EQ(harness.call("engines_resolve").json().at("path"), dir("c") + ":" + dir("c"));
  EXPECT_EQ(*read_pref(temp.store(), kPathCacheKey), dir("c") + ":" + dir("c"));
}

TEST_F(EnginesCommands, ManualPathWinsEvenWhenMissingAndBlankRemovesIt) {
  file(dir("c") + "/claude", true);
  struct Case {
    const char* title;
    json path;
    json expected;
  } cases[] = {
      {"missing file, trimmed", "  /nao/existe/claude \t", entry("claude", "/nao/existe/claude", "manual", false)},
      {"a folder does not exist as a file", dir("a"), entry("claude", dir("a"), "manual", false)},
      {"an existing file", dir("c") + "/claude", entry("claude", dir("c") + "/claude", "manual", true)},
      {"blank removes it", "   ", entry("claude", dir("c") + "/claude", "PATH", true)},
      {"null removes it", nullptr, entry("claude", dir("c") + "/claude", "PATH", true)},
  };
  for (const auto& c : cases) {
    // Sets a manual path first, so that the blank and null cases have something to remove and no
    // case leans on the one before.
    ASSERT_TRUE(harness.call("engines_set_manual_path", {{"name", "claude"}, {"path", "/x"}}).ok());
    const json report = harness.call("engines_set_manual_path", {{"name", "claude"}, {"path", c.path}}).json();
    EXPECT_EQ(report.at("engines").at(0), c.expected) << c.title;
    // A manual path changes the entry of its engine and leaves the search path alone.
    EXPECT_EQ(report.at("path"), dir("c")) << c.title;
  }
  ASSERT_TRUE(harness.call("engines_set_manual_path", {{"name", "claude"}}).ok());
  EXPECT_EQ(*read_pref(temp.store(), "engines.claude.manual_path"), nullptr);
}

// Engine names are matched with letter case, and a refused name must leave no preference behind.
TEST_F(EnginesCommands, ManualPathNamesOnlyKnownEngines) {
  EXPECT_EQ(harness.call("engines_set_manual_path", {{"name", "Claude"}, {"path", "/x"}}).error(),
            "engine desconhecida: `Claude` (esperado uma de claude, codex, agent)");
  EXPECT_EQ(*read_pref(temp.store(), "engines.Claude.manual_path"), nullptr);
}

TEST_F(EnginesCommands, ReloadReadsTheLoginShellAgain) {
  const auto shell = temp.env().root() / "fake-shell";
  // Acts as a login shell that sets PATH to a. The loop shifts until one argument is left, the
  // command text, whatever options come before it, and /bin/sh then runs that text.
  std::ofstream(shell) << "#!/bin/sh\nPATH='" << dir("a") << "'; export PATH\nwhile [ $# -gt 1 ]; do shift; done\n"
                       << "exec /bin/sh -c \"$1\"\n";
  chmod(shell.c_str(), 0755);
  temp.env().set("SHELL", shell.string());
  file(dir("a") + "/agent", true);
  const json report = harness.call("engines_reload_path").json();
  // a comes from the login shell and goes first; c comes from the process PATH.
  EXPECT_EQ(report.at("path"), dir("a") + ":" + dir("c"));
  EXPECT_EQ(report.at("engines").at(2), entry("agent", dir("a") + "/agent", "PATH", true));

  // Without a login shell PATH the inherited one's fixed folders are searched and cached, repeats included.
  temp.env().set("SHELL", "/nao/existe");
  temp.env().set("PATH", dir("c") + "::" + dir("c"));
  // The first reload cached a:c, so getting c:c also shows that a reload does not merge the old
  // cache in.
  EXPECT_EQ(harness.call("engines_reload_path").json().at("path"), dir("c") + ":" + dir("c"));
  EXPECT_EQ(*read_pref(temp.store(), kPathCacheKey), dir("c") + ":" + dir("c"));
}

TEST_F(EnginesCommands, SearchPathPiecesAreTrimmedAndUnquotedBeforeTheLookup) {
  file(dir("a") + "/claude", true);
  // The same folder as a, written relative to the working folder. It holds claude, so a lookup
  // that searched relative pieces would find it and fail the last two cases.
  const std::string relative_a = std::filesystem::relative(dir("a"), std::filesystem::current_path()).string();
  // `reported` is the search path as kept and handed on: each piece cleaned, and a piece naming no
  // fixed folder once cleaned dropped.
  const struct {
    std::string path;
    std::string reported;
    json claude;
  } cases[] = {
      {" " + dir("a"), dir("a"), dir("a") + "/claude"},
      {dir("a") + "\t ", dir("a"), dir("a") + "/claude"},
      {"\"" + dir("a") + "\"", dir("a"), dir("a") + "/claude"},
      {" \"\"" + dir("a") + "\" ", dir("a"), dir("a") + "/claude"},
      {"\" \":" + dir("b"), dir("b"), nullptr},
      // A relative folder names one under wherever a program starts: never searched.
      {relative_a, "", nullptr},
      {" \"" + relative_a + "\"", "", nullptr},
  };
  for (const auto& c : cases) {
    // The round before cached its own path, and cached entries would go ahead of the PATH set
    // below.
    ASSERT_TRUE(prefs_delete(temp.store(), kPathCacheKey));
    temp.env().set("PATH", c.path);
    const json report = harness.call("engines_resolve").json();
    EXPECT_EQ(report.at("path"), c.reported) << c.path;
    EXPECT_EQ(report.at("engines").at(0).at("path"), c.claude) << c.path;
  }
}

}  // namespace
}  // namespace korvane
