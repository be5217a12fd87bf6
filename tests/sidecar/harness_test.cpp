/*
 * Calls the `harness_info` command and compares its answer with the root folder and version it
 * should report. A root given by environment variable is trimmed, and a blank one falls back to a
 * folder beside the program. A manifest that is absent, malformed or not a readable file gives a
 * null version, not an error.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/command_harness.h"
#include "support/temp_env.h"
#include "support/unprivileged.h"

namespace korvane::testing {
namespace {

namespace fs = std::filesystem;

TEST(HarnessInfo, ReadsTheVersionOnlyWhenItIsText) {
  if (rerun_as_unprivileged_user()) return;  // root reads a file whose mode forbids it
  TempEnv env;
  const fs::path root = env.root() / "harness";
  const fs::path manifest = root / ".claude-plugin" / "plugin.json";
  fs::create_directories(root / ".claude-plugin");
  // The padding must not survive: the answer is compared with the bare path.
  env.set("KORVANE_HARNESS_ROOT", "  " + root.string() + "\t");
  CommandHarness harness;
  enum class Kind { File, Missing, Folder, Fifo, Unreadable };
  struct Case { const char* name; Kind kind; std::string manifest; nlohmann::json version; };
  const Case cases[] = {
      {"text version", Kind::File, R"({"version":" 1.4.0 "})", " 1.4.0 "},
      {"number version", Kind::File, R"({"version":140})", nullptr},
      {"no version", Kind::File, R"({"name":"x"})", nullptr},
      {"not an object", Kind::File, R"(["1.0"])", nullptr},
      {"not JSON", Kind::File, "version: 1", nullptr},
      {"no manifest", Kind::Missing, "", nullptr},
      {"a folder in its place", Kind::Folder, "", nullptr},
      {"a FIFO in its place", Kind::Fifo, "", nullptr},
      {"a manifest nobody may read", Kind::Unreadable, R"({"version":"1.0"})", nullptr},
  };
  for (const auto& c : cases) {
    // Each case leaves something else at the same path, perhaps a folder or a FIFO, so it is
    // cleared whatever its kind.
    fs::remove_all(manifest);
    if (c.kind == Kind::File || c.kind == Kind::Unreadable) std::ofstream(manifest) << c.manifest;
    if (c.kind == Kind::Unreadable) fs::permissions(manifest, fs::perms::none);
    if (c.kind == Kind::Folder) fs::create_directories(manifest / "x");
    // With no writer on the FIFO, a plain blocking open for reading would hang here.
    if (c.kind == Kind::Fifo) {
      ASSERT_EQ(::mkfifo(manifest.c_str(), 0600), 0);
    }
    Answer answer = harness.call("harness_info");
    // The text is compared whole, so `root` must come before `version`, and " 1.4.0 " keeps its
    // spaces.
    EXPECT_EQ(answer.data, nlohmann::ordered_json({{"root", root.string()}, {"version", c.version}}).dump()) << c.name;
  }
}

TEST(HarnessInfo, ABlankRootVariableMeansTheProgramsOwnHarness) {
  TempEnv env;
  env.set("KORVANE_HARNESS_ROOT", "   ");
  CommandHarness harness;
  auto root = harness.call("harness_info").json()["root"].get<std::string>();
  EXPECT_EQ(root, (fs::read_symlink("/proc/self/exe").parent_path() / "harness").string());
}

}  // namespace
}  // namespace korvane::testing
