// Programs found through the project: Korvane started from inside a project with empty or
// relative folders in its PATH never runs a program of the project that git or the core would
// find by name; each program drops those folders from its own PATH at start-up and says so in
// its log.
#include <signal.h>

#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "log/app_log.h"
#include "support/eventually.h"
#include "support/git_repo.h"
#include "support/program_process.h"
#include "support/testhost_client.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::ProgramProcess;

const fs::path kBuild = KORVANE_BUILD_DIR;

// An executable shell script.
void write_program(const fs::path& file, const std::string& body) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "#!/bin/sh\n" << body;
  fs::permissions(file, fs::perms::owner_all);
}

TEST(ProjectSearchPath, GitFetchOverSshRunsTheRealSshNeverTheProjects) {
  struct Case {
    const char* title;
    std::string dropped;          // the entry before the absolute ones in the PATH Korvane gets
    const char* project_program;  // the project's `ssh` that entry would find
  } cases[] = {
      {"a relative entry", "bin", "bin/ssh"},
      {"an empty entry", "", "ssh"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    testing::GitSandbox sandbox;
    testing::TempEnv& env = sandbox.env();
    const testing::GitRepo project = sandbox.remote("projeto");
    project.git({"remote", "set-url", "origin", "localhost:" + sandbox.origin_of("projeto").string()});

    // The real ssh runs the remote command here; the project's only leaves its mark.
    const fs::path real_bin = sandbox.root() / "real-bin";
    const fs::path real_ran = sandbox.root() / "real-ssh-ran";
    const fs::path project_ran = sandbox.root() / "project-ssh-ran";
    write_program(real_bin / "ssh", "echo \"$@\" >> '" + real_ran.string() + "'\nfor last; do :; done\nexec sh -c \"$last\"\n");
    write_program(project.path() / c.project_program, "echo ran > '" + project_ran.string() + "'\nexit 1\n");

    env.set("GIT_SSH", std::nullopt);
    env.set("GIT_SSH_COMMAND", std::nullopt);
    env.set("KORVANE_CORE_LOG", (sandbox.root() / "core-received.log").string());
    env.set("KORVANE_CORE_SCENARIO", std::nullopt);
    env.set("KORVANE_HARNESS_ROOT", (sandbox.root() / "harness").string());
    env.set("KORVANE_TESTHOST_PORT", std::nullopt);
    env.set("PATH", c.dropped + ":" + real_bin.string() + ":/usr/bin:/bin");
    ProgramProcess host(kBuild / "korvane-testhost", {project.dir()}, project.path());
    const auto ready = host.wait_out_line("KORVANE_TESTHOST_READY");
    ASSERT_TRUE(ready) << host.err();
    testing::TestHostClient served(*ready);

    const auto fetched = served.call("git_fetch", {{"root", project.dir()}});
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->status, 200) << fetched->body;
    EXPECT_FALSE(fs::exists(project_ran)) << "the project's ssh ran";
    EXPECT_NE(testing::read_file_text(real_ran).find("git-upload-pack"), std::string::npos) << "the real ssh never ran";
    const std::string log = testing::read_file_text(app_log_path(env.data_dir()));
    EXPECT_NE(log.find("[korvane] PATH sem entradas vazias ou relativas: removidas \"" + c.dropped + "\""), std::string::npos) << log;
    host.signal(SIGTERM);
    EXPECT_EQ(host.wait_exit(), 0) << host.err();
  }
}

TEST(ProjectSearchPath, TheDesktopProgramAndTheCoreStartWithOnlyAbsoluteFolders) {
  testing::TempEnv env;
  const fs::path project = env.root() / "projeto";
  fs::create_directories(project);
  env.set("PATH", "bin::/usr/bin:/bin");

  // The desktop program logs what it dropped before it needs a window; without a display it
  // then ends through its fatal report.
  env.set("DISPLAY", std::nullopt);
  env.set("WAYLAND_DISPLAY", std::nullopt);
  ProgramProcess desktop(kBuild / "korvane", {project.string()}, project);
  EXPECT_EQ(desktop.wait_exit(), 1) << desktop.err();
  EXPECT_NE(testing::read_file_text(app_log_path(env.data_dir()))
                .find("[korvane] PATH sem entradas vazias ou relativas: removidas \"bin\", \"\"; usando \"/usr/bin:/bin\""),
            std::string::npos)
      << testing::read_file_text(app_log_path(env.data_dir())) << desktop.err();

  // The stand-in core records its environment as it starts, and says on standard error (which
  // Korvane logs) what it dropped.
  const fs::path core_log = env.root() / "core-received.log";
  env.set("KORVANE_CORE_LOG", core_log.string());
  ProgramProcess core(kBuild / "korvane-core", {}, project);
  EXPECT_EQ(core.wait_exit(), 0) << core.err();
  const auto recorded = nlohmann::json::parse(testing::read_file_text(core_log.string() + ".env"), nullptr, false);
  ASSERT_TRUE(recorded.is_object()) << testing::read_file_text(core_log.string() + ".env");
  EXPECT_EQ(recorded["env"]["PATH"], "/usr/bin:/bin");
  EXPECT_EQ(core.err(), "PATH sem entradas vazias ou relativas: removidas \"bin\", \"\"; usando \"/usr/bin:/bin\"\n");
}

}  // namespace
}  // namespace korvane
