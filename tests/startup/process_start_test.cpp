// The korvane executable as a user starts it.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "support/eventually.h"
#include "support/process_runner.h"
#include "support/temp_env.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::ProcessOptions;
using testing::run_process;

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string korvane() { return testing::built_program("korvane").string(); }

// Quotes a text for the shell command line that `script` runs.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class ProcessStart : public ::testing::Test {
 protected:
  ProcessOptions options() const {
    ProcessOptions o;
    o.env = {{"KORVANE_DATA_DIR", env.data_dir().string()},
             {"KORVANE_GUI_DETACHED", std::nullopt},
             {"DESKTOP_STARTUP_ID", std::nullopt},
             {"XDG_ACTIVATION_TOKEN", std::nullopt}};
    o.cwd = env.root();
    return o;
  }
  std::string log_text() const { return read_file(env.data_dir() / "logs" / "app.log"); }
  testing::TempEnv env;
};

TEST_F(ProcessStart, CommandLineRefusalsEndSilentlyWithTheirCodes) {
  const struct {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{"status"}, 1}, {{"-V"}, 1}, {{"--help"}, 1}, {{"plan", "x"}, 1}, {{"history", "--limit", "2"}, 1},
      {{"-q"}, 2},     {{"-C"}, 2}, {{"--what"}, 2}, {{"run", "--from", "0"}, 2}, {{"F", "--json"}, 2},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{korvane()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto result = run_process(argv, options());
    EXPECT_EQ(result.exit_code, c.code) << c.args[0];
    EXPECT_EQ(result.out + result.err, "") << c.args[0];
  }
  EXPECT_FALSE(fs::exists(env.data_dir() / "logs")) << "nothing is logged for a refused command line";
}

TEST_F(ProcessStart, UnresolvableFolderIsReportedWithExitCodeTwo) {
  auto missing = run_process({korvane(), "--project=/nonexistent"}, options());
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_EQ(missing.err.rfind("korvane: pasta `/nonexistent` não encontrada: ", 0), 0u) << missing.err;
  EXPECT_EQ(missing.err.back(), '\n');

  std::ofstream(env.root() / "arquivo.txt") << "x";
  auto file = run_process({korvane(), "open", "arquivo.txt"}, options());
  EXPECT_EQ(file.exit_code, 2);
  EXPECT_EQ(file.err, "korvane: `" + (env.root() / "arquivo.txt").string() + "` não é uma pasta\n");
}

TEST_F(ProcessStart, DesktopLaunchWithoutTerminalEndsThroughTheFatalReport) {
  const struct {
    const char* name;
    std::map<std::string, std::optional<std::string>> env;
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
    fs::remove_all(env.data_dir());
    auto o = options();
    for (const auto& [name, value] : c.env) o.env[name] = value;
    auto result = run_process({korvane(), env.root().string()}, o);
    EXPECT_EQ(result.exit_code, 1) << c.name;
    EXPECT_EQ(result.err.rfind("korvane: falha ao iniciar: ", 0), 0u) << c.name << ": " << result.err;
    const std::string log = log_text();
    EXPECT_NE(log.find(std::string(c.origin) + " falha ao iniciar: "), std::string::npos) << c.name << ": " << log;
  }
}

TEST_F(ProcessStart, TerminalLaunchHandsOverToADetachedCopy) {
  fs::create_directories(env.root() / "projeto");
  const std::string command = "cd " + quoted(env.root().string()) + " && " + quoted(korvane()) + " projeto";
  auto result = run_process({"script", "-qec", command, "/dev/null"}, options());
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_EQ(result.out.find("falha"), std::string::npos) << "the terminal process prints nothing: " << result.out;

  // The copy has no terminal and no display here, so it ends through the fatal report, which
  // names its launch origin.
  ASSERT_TRUE(testing::eventually([&] { return log_text().find("falha ao iniciar") != std::string::npos; }, std::chrono::seconds(90)))
      << "the detached copy never ran";
  EXPECT_NE(log_text().find("[terminal] falha ao iniciar: "), std::string::npos) << log_text();
}

TEST_F(ProcessStart, DetachedCopyUnderATerminalDoesNotDetachAgain) {
  const std::string command = "KORVANE_GUI_DETACHED=1 " + quoted(korvane()) + " " + quoted(env.root().string());
  auto result = run_process({"script", "-qec", command, "/dev/null"}, options());
  EXPECT_EQ(result.exit_code, 1) << result.out;
  EXPECT_NE(result.out.find("korvane: falha ao iniciar: "), std::string::npos) << result.out;
  EXPECT_NE(log_text().find("[terminal] falha ao iniciar: "), std::string::npos) << log_text();
}

}  // namespace
}  // namespace korvane
