// The release package script (packaging/linux/package) against builds made up of copies of this
// build's core, each carrying a chosen version: it labels a package with the version the programs carry, and refuses a build whose
// programs are not all of the version it was configured for, as one that stopped between the
// configure step and the link leaves them.
#include <sys/utsname.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "korvane_version.h"
#include "support/file_tree.h"
#include "support/program_process.h"
#include "support/temp_env.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

const fs::path kBuild = KORVANE_BUILD_DIR;
const fs::path kSource = KORVANE_SOURCE_DIR;

// The version a program carries, as the system's own tool reads it from the file.
std::string carried_version(const fs::path& program) {
  const std::string dump = testing::run_shell("readelf --string-dump=.korvane_version '" + program.string() + "'");
  const auto start = dump.find("]  ");
  if (start == std::string::npos) return "";
  return dump.substr(start + 3, dump.find('\n', start) - start - 3);
}

// `program` copied to `copy`, carrying `version` instead of its own.
void copy_as_version(const fs::path& program, const fs::path& copy, const std::string& version) {
  const fs::path section = copy.string() + ".section";
  std::ofstream(section, std::ios::binary) << version << '\0';
  testing::run_shell("objcopy --update-section .korvane_version='" + section.string() + "' '" + program.string() +
                     "' '" + copy.string() + "'");
  fs::remove(section);
}

std::string machine() {
  struct utsname name{};
  ::uname(&name);
  return name.machine;
}

TEST(ReleasePackage, TheBuiltProgramsCarryTheVersionTheyWereBuiltAs) {
  EXPECT_EQ(carried_version(kBuild / "korvane"), kKorvaneVersion);
  EXPECT_EQ(carried_version(kBuild / "korvane-core"), kKorvaneVersion);
}

TEST(ReleasePackage, TakesTheProgramsVersionAndRefusesABuildThatDidNotFinish) {
  const std::string built = kKorvaneVersion;
  ASSERT_NE(built, "2.2.0");
  struct Case {
    const char* title;
    std::string configured;      // korvane-version
    std::string core;            // the version the core carries
    std::optional<std::string> requested;  // VERSION
    std::string refusal;         // empty: packaged as `built`
  } cases[] = {
      {"configured for 2.2.0, programs still of the old version", "2.2.0", built, "2.2.0",
       "foi configurada para a versão 2.2.0, mas os programas são da versão " + built +
           "; ela não terminou, compile de novo (make release VERSION=2.2.0)"},
      {"the same without VERSION", "2.2.0", built, std::nullopt,
       "foi configurada para a versão 2.2.0, mas os programas são da versão " + built},
      {"a core still of another version", built, "1.9.0", built,
       "korvane é da versão " + built + ", mas {build}/korvane-core é da versão 1.9.0; a compilação não terminou"},
      {"a core of the requested version beside an old program", "2.2.0", "2.2.0", "2.2.0",
       "korvane é da versão " + built + ", mas {build}/korvane-core é da versão 2.2.0"},
      {"a finished build", built, built, built, ""},
      {"a finished build without VERSION", built, built, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    testing::TempEnv env;
    const fs::path build = env.root() / "build";
    const fs::path out = env.root() / "out";
    fs::create_directories(build);
    // Stand-ins for the programs: the script reads their version, and the core is small.
    copy_as_version(kBuild / "korvane-core", build / "korvane", built);
    copy_as_version(kBuild / "korvane-core", build / "korvane-core", c.core);
    std::ofstream(build / "korvane-version") << c.configured << '\n';
    env.set("VERSION", c.requested);
    env.set("MINISIGN_KEY", std::nullopt);

    testing::ProgramProcess packaging(kSource / "packaging/linux/package", {build.string(), out.string()});
    const auto code = packaging.wait_exit(std::chrono::seconds(120));
    const fs::path package = out / ("korvane-" + built + "-linux-" + machine() + ".tar.gz");
    if (c.refusal.empty()) {
      EXPECT_EQ(code, 0) << c.title << ": " << packaging.err();
      EXPECT_TRUE(fs::is_regular_file(package)) << c.title;
      continue;
    }
    std::string refusal = c.refusal;
    if (const auto at = refusal.find("{build}"); at != std::string::npos) refusal.replace(at, 7, build.string());
    EXPECT_EQ(code, 1) << c.title;
    EXPECT_NE(packaging.err().find(refusal), std::string::npos) << c.title << ": " << packaging.err();
    EXPECT_FALSE(fs::exists(out)) << c.title << ": something was written";
  }
}

}  // namespace
}  // namespace korvane
