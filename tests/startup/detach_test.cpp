/*
 * Checks how the program starts a copy of itself apart from the terminal and how a launch is
 * classified. A small shell script stands in for the executable: spawn_detached_gui runs it, and
 * it reports the arguments, flag, streams and session it received. The remaining tests cover
 * failure texts with their exit codes, and the environment variables that mark a detached copy or
 * reveal the launch origin. Those variables belong to the whole process, so each case sets them
 * through its own TempEnv.
 */
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "platform/detached_spawn.h"
#include "startup/detach.h"
#include "startup/launch_mode.h"
#include "support/eventually.h"
#include "support/temp_env.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty text, so a later search fails with a message instead
// of throwing.
std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Detach, CopyStartsInItsOwnSessionWithOpenFolderAndNullStreams) {
  testing::TempEnv env;
  const fs::path report = env.root() / "report";
  const fs::path probe = env.root() / "probe.sh";
  // The streams are read before the braces, because inside them the shell's output is already
  // redirected to the report. The arguments are printed before `set --` replaces them with the
  // fields of /proc stat, where the first is the pid and the sixth the session. The final mv makes
  // the report appear only when complete.
  std::ofstream(probe) << "#!/bin/sh\n"
                          "streams=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
                          "{ printf '%s|' \"$@\"; echo; echo \"flag=$KORVANE_GUI_DETACHED\"; echo \"$streams\";\n"
                          "  set -- $(cat /proc/$$/stat); echo \"pid=$1 sid=$6\"; } > '"
                       << report.string() << ".tmp' && mv '" << report.string() << ".tmp' '" << report.string() << "'\n";
  fs::permissions(probe, fs::perms::owner_all);
  fs::create_directories(env.root() / "a");
  // The folder is passed through a link, so the expected argument is the canonical target and not
  // the path given.
  fs::create_directory_symlink(env.root() / "a", env.root() / "link");

  auto child = spawn_detached_gui(probe, env.root() / "link");
  ASSERT_TRUE(child.ok()) << child.error();
  int status = 0;
  waitpid(static_cast<pid_t>(*child), &status, 0);
  ASSERT_TRUE(testing::eventually([&] { return fs::exists(report); }));
  const std::string text = read_file(report);
  const std::string canonical = fs::canonical(env.root() / "a").string();
  // The script puts "|" after each argument, so this line proves there were exactly two: "open"
  // and the folder.
  EXPECT_EQ(text.substr(0, text.find('\n')), "open|" + canonical + "|");
  EXPECT_NE(text.find("flag=1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("/dev/null\n/dev/null\n/dev/null\n"), std::string::npos) << text;
  const std::string pid = std::to_string(*child);
  EXPECT_NE(text.find("pid=" + pid + " sid=" + pid), std::string::npos) << "not a session leader: " << text;
}

TEST(Detach, FailuresNameTheExecutableAndEndWithCodeOne) {
  testing::TempEnv env;
  auto missing = spawn_detached_gui(fs::path("/nonexistent/korvane"), env.root());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "não foi possível iniciar `/nonexistent/korvane`: No such file or directory");

  // A failed lookup of the running executable is passed in as a result, and its error comes back
  // unchanged with nothing started.
  const auto unreadable = Result<fs::path>::failure(current_exe_error("Permission denied"));
  EXPECT_EQ(spawn_detached_gui(unreadable, env.root()).error(), "executável corrente indisponível: Permission denied");

  auto log = open_log(LaunchOrigin::Terminal);
  ASSERT_TRUE(log.has_value());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(report_detach_failure(missing, &*log), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "korvane: falha ao desacoplar o app do terminal: " + missing.error() + "\n");
  EXPECT_NE(read_file(log->path).find("[terminal] falha ao desacoplar: " + missing.error() + "\n"), std::string::npos);

  ::testing::internal::CaptureStderr();
  // Without a log the failure still reaches stderr and still gives 1. The last check passes a
  // successful result, which gives 0.
  EXPECT_EQ(report_detach_failure(missing, nullptr), 1);
  EXPECT_FALSE(::testing::internal::GetCapturedStderr().empty());
  EXPECT_EQ(report_detach_failure(Result<std::uint32_t>(42u), nullptr), 0);
}

// A single space counts as set, while an empty value and the invalid UTF-8 byte count as unset.
// The variable is gone afterwards in each case, so child processes do not inherit it.
TEST(LaunchMode, DetachedFlagIsReadOnceAndAlwaysRemoved) {
  const struct {
    std::optional<std::string> value;
    bool detached;
  } cases[] = {{"1", true}, {"qualquer", true}, {" ", true}, {"", false}, {std::nullopt, false}, {"\xff", false}};
  for (const auto& c : cases) {
    testing::TempEnv env;
    env.set(kDetachedVariable, c.value);
    EXPECT_EQ(take_detached_flag(), c.detached) << c.value.value_or("<unset>");
    EXPECT_EQ(std::getenv(kDetachedVariable), nullptr);
  }
}

// The detached flag wins over both variables. A startup id of spaces counts as absent but does not
// hide a usable token: "  " with "t" still gives Menu.
TEST(LaunchMode, OriginFollowsTheActivationVariables) {
  const struct {
    bool detached;
    std::optional<std::string> startup_id, token;
    LaunchOrigin expected;
  } cases[] = {
      {true, "x", "y", LaunchOrigin::Terminal},     {false, "x", std::nullopt, LaunchOrigin::Menu},
      {false, "  ", std::nullopt, LaunchOrigin::Direto}, {false, "  ", "t", LaunchOrigin::Menu},
      {false, "\xff", std::nullopt, LaunchOrigin::Direto}, {false, std::nullopt, std::nullopt, LaunchOrigin::Direto},
  };
  for (const auto& c : cases) {
    testing::TempEnv env;
    env.set("DESKTOP_STARTUP_ID", c.startup_id);
    env.set("XDG_ACTIVATION_TOKEN", c.token);
    EXPECT_EQ(decide_launch_origin(c.detached), c.expected) << c.startup_id.value_or("<unset>");
  }
}

}  // namespace
}  // namespace korvane
