// The korvane executable as a user starts it.
#include <algorithm>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "korvane_version.h"
#include "platform/child_process.h"
#include "support/eventually.h"
#include "support/temp_env.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using Env = std::vector<std::pair<std::string, std::string>>;

// A missing file reads as empty text, which lets a test poll the log before the started copy has
// created it.
std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The macro has to be a string literal, since it is joined to the name at compile time.
std::string korvane() { return KORVANE_BUILD_DIR "/korvane"; }

// Runs a program to its end from the test's root folder, with a generous time limit.
CapturedRun run(std::string program, std::vector<std::string> args, const testing::TempEnv& env, const Env& extra = {}) {
  // The activation variables count as absent when empty.
  ChildSpec spec{std::move(program), std::move(args), env.root().string(),
                 {{"KORVANE_DATA_DIR", env.data_dir().string()},
                  {"KORVANE_GUI_DETACHED", ""},
                  {"DESKTOP_STARTUP_ID", ""},
                  {"XDG_ACTIVATION_TOKEN", ""}}};
  // An extra variable replaces the default of the same name instead of being added after it, so
  // the child never gets two entries for one name. For example, KORVANE_GUI_DETACHED=1 takes the
  // place of the empty default.
  for (const auto& [name, value] : extra) {
    auto same = std::find_if(spec.env.begin(), spec.env.end(), [&](const auto& e) { return e.first == name; });
    if (same != spec.env.end()) same->second = value;
    else spec.env.emplace_back(name, value);
  }
  return run_captured(spec, std::chrono::minutes(2));
}

// Quotes a text for the shell command line that `script` runs.
std::string quoted(const std::string& text) {
  // Single quotes cannot be escaped inside single quotes, so each one closes the text, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'.
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Each test gets its own TempEnv and with it its own data folder, so a log found there was written
// by that test's processes.
class ProcessStart : public ::testing::Test {
 protected:
  std::string log_text() const { return read_file(env.data_dir() / "logs" / "app.log"); }
  testing::TempEnv env;
};

TEST_F(ProcessStart, CommandLineRefusalsEndSilentlyWithTheirCodes) {
  // The two codes are told apart even for one word: `status` ends with 1, while `status --json=1`,
  // which gives a value to a plain switch, ends with 2.
  const struct {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{"status"}, 1}, {{"-V"}, 1}, {{"--help"}, 1}, {{"plan", "x"}, 1}, {{"history", "--limit", "2"}, 1},
      {{"-q"}, 2},     {{"-C"}, 2}, {{"--what"}, 2}, {{"run", "--from", "0"}, 2}, {{"F", "--json"}, 2},
      {{"run", "--keep-going=true"}, 2}, {{"status", "--json=1"}, 2},
  };
  for (const auto& c : cases) {
    auto result = run(korvane(), c.args, env);
    EXPECT_EQ(result.status.code, c.code) << c.args[0];
    EXPECT_EQ(result.out + result.err, "") << c.args[0];
  }
  EXPECT_FALSE(fs::exists(env.data_dir() / "logs")) << "nothing is logged for a refused command line";
}

// The option `--what` is refused with 2 on its own, yet ends with 0 here, which shows that the
// self-check comes before the command line is judged. The display variables are emptied so that
// the check cannot depend on a screen.
TEST_F(ProcessStart, SelfCheckPrintsTheVersionAndEndsBeforeAnythingElse) {
  const struct {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {{"no arguments", {}}, {"a folder", {env.root().string()}}, {"a refused option", {"--what"}}};
  for (const auto& c : cases) {
    auto result = run(korvane(), c.args, env, {{"KORVANE_SELF_CHECK", "1"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    EXPECT_EQ(result.status.code, 0) << c.name << ": " << result.err;
    EXPECT_EQ(result.out, std::string("korvane ") + kKorvaneVersion + "\n") << c.name;
    EXPECT_EQ(result.err, "") << c.name;
  }
  EXPECT_FALSE(fs::exists(env.data_dir() / "logs")) << "a self-check opens no log";
  EXPECT_EQ(run(korvane(), {"--what"}, env, {{"KORVANE_SELF_CHECK", ""}}).status.code, 2) << "an empty value asks for nothing";
}

TEST_F(ProcessStart, UnresolvableFolderIsReportedWithExitCodeTwo) {
  auto missing = run(korvane(), {"--project=/nonexistent"}, env);
  EXPECT_EQ(missing.status.code, 2);
  // Searching backwards from position 0 makes this a test of the prefix. The reason after the
  // colon is left open, and only the final line break is checked.
  EXPECT_EQ(missing.err.rfind("korvane: pasta `/nonexistent` não encontrada: ", 0), 0u) << missing.err;
  EXPECT_EQ(missing.err.back(), '\n');

  // The relative name is resolved against the working folder, which `run` sets to the test's root,
  // so the message shows the absolute path.
  std::ofstream(env.root() / "arquivo.txt") << "x";
  auto file = run(korvane(), {"open", "arquivo.txt"}, env);
  EXPECT_EQ(file.status.code, 2);
  EXPECT_EQ(file.err, "korvane: `" + (env.root() / "arquivo.txt").string() + "` não é uma pasta\n");
}

// Each launch is expected to fail, and the fatal report is what reveals the origin that was
// decided. The origin stands only in the log, while stderr carries the same message without it.
TEST_F(ProcessStart, DesktopLaunchWithoutTerminalEndsThroughTheFatalReport) {
  const struct {
    const char* name;
    Env env;
    const char* origin;
  } cases[] = {
      {"no activation", {}, "[direto]"},
      {"startup id of spaces", {{"DESKTOP_STARTUP_ID", "   "}}, "[direto]"},
      {"startup id", {{"DESKTOP_STARTUP_ID", "abc"}}, "[menu]"},
      {"activation token", {{"XDG_ACTIVATION_TOKEN", "t"}}, "[menu]"},
      {"detached copy", {{"KORVANE_GUI_DETACHED", "1"}, {"DESKTOP_STARTUP_ID", "abc"}}, "[terminal]"},
      {"empty detached flag", {{"KORVANE_GUI_DETACHED", ""}}, "[direto]"},
  };
  for (const auto& c : cases) {
    // The log is wiped before each case. Otherwise a "[direto]" line left by an earlier case could
    // satisfy a later one.
    fs::remove_all(env.data_dir());
    auto result = run(korvane(), {env.root().string()}, env, c.env);
    EXPECT_EQ(result.status.code, 1) << c.name;
    EXPECT_EQ(result.err.rfind("korvane: falha ao iniciar: ", 0), 0u) << c.name << ": " << result.err;
    const std::string log = log_text();
    EXPECT_NE(log.find(std::string(c.origin) + " falha ao iniciar: "), std::string::npos) << c.name << ": " << log;
  }
}

TEST_F(ProcessStart, TerminalLaunchHandsOverToADetachedCopy) {
  fs::create_directories(env.root() / "projeto");
  const std::string command = "cd " + quoted(env.root().string()) + " && " + quoted(korvane()) + " projeto";
  // `script` runs the command under a pseudo-terminal, so the program sees a terminal as a user's
  // shell would give it. Its -e option passes on the command's exit code, and the recording goes
  // to /dev/null.
  auto result = run("script", {"-qec", command, "/dev/null"}, env);
  EXPECT_EQ(result.status.code, 0) << result.out << result.err;
  EXPECT_EQ(result.out.find("falha"), std::string::npos) << "the terminal process prints nothing: " << result.out;

  // The copy has no terminal and no display here, so it ends through the fatal report, which
  // names its launch origin.
  ASSERT_TRUE(testing::eventually([&] { return log_text().find("falha ao iniciar") != std::string::npos; }, std::chrono::seconds(90)))
      << "the detached copy never ran";
  EXPECT_NE(log_text().find("[terminal] falha ao iniciar: "), std::string::npos) << log_text();
}

// The assignment inside the command overrides the empty default from `run`. With the flag set, the
// process stays in the foreground despite the terminal and ends with 1 itself, where the launch
// above ended with 0 after handing over.
TEST_F(ProcessStart, DetachedCopyUnderATerminalDoesNotDetachAgain) {
  const std::string command = "KORVANE_GUI_DETACHED=1 " + quoted(korvane()) + " " + quoted(env.root().string());
  auto result = run("script", {"-qec", command, "/dev/null"}, env);
  EXPECT_EQ(result.status.code, 1) << result.out;
  // The message is looked for in the standard output, because the pseudo-terminal merges both
  // streams of the program into one.
  EXPECT_NE(result.out.find("korvane: falha ao iniciar: "), std::string::npos) << result.out;
  EXPECT_NE(log_text().find("[terminal] falha ao iniciar: "), std::string::npos) << log_text();
}

}  // namespace
}  // namespace korvane
