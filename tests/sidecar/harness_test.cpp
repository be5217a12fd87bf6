#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "support/command_harness.h"
#include "support/temp_env.h"

namespace korvane::testing {
namespace {

namespace fs = std::filesystem;

TEST(HarnessInfo, ReadsTheVersionOnlyWhenItIsText) {
  TempEnv env;
  const fs::path root = env.root() / "harness";
  fs::create_directories(root / ".claude-plugin");
  env.set("KORVANE_HARNESS_ROOT", "  " + root.string() + "\t");
  CommandHarness harness;
  struct Case { const char* name; std::optional<std::string> manifest; nlohmann::json version; };
  const Case cases[] = {
      {"text version", R"({"version":" 1.4.0 "})", " 1.4.0 "},
      {"number version", R"({"version":140})", nullptr},
      {"no version", R"({"name":"x"})", nullptr},
      {"not an object", R"(["1.0"])", nullptr},
      {"not JSON", "version: 1", nullptr},
      {"no manifest", std::nullopt, nullptr},
  };
  for (const auto& c : cases) {
    fs::remove(root / ".claude-plugin" / "plugin.json");
    if (c.manifest) std::ofstream(root / ".claude-plugin" / "plugin.json") << *c.manifest;
    Answer answer = harness.call("harness_info");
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
