#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "log/app_log.h"
#include "support/command_harness.h"
#include "support/temp_env.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::TempEnv;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::uint64_t fixed_clock() { return 1714568645; }

class AppLogTest : public ::testing::Test {
 protected:
  AppLog open() {
    auto log = open_log(LaunchOrigin::Menu);
    EXPECT_TRUE(log.has_value());
    log->clock = fixed_clock;
    return std::move(*log);
  }
  fs::path log_path() const { return env.data_dir() / "logs" / "app.log"; }
  TempEnv env;
};

TEST_F(AppLogTest, OpenCreatesAPrivateFolderAndAnEmptyFile) {
  fs::remove_all(env.data_dir());
  AppLog log = open();
  EXPECT_EQ(log.path, log_path());
  EXPECT_EQ(log.pid, static_cast<std::uint32_t>(getpid()));
  EXPECT_EQ(fs::file_size(log_path()), 0u);
  EXPECT_EQ(fs::status(env.data_dir()).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(log_path().parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(AppLogTest, WriteAppendsPrefixedLines) {
  AppLog log = open();
  ASSERT_FALSE(app_log_write(log, "a\r\nb\n"));
  ASSERT_FALSE(app_log_write(log, ""));
  const std::string prefix = "2024-05-01T13:04:05Z [pid " + std::to_string(getpid()) + "] [menu]";
  EXPECT_EQ(read_file(log_path()), prefix + " a\n" + prefix + " b\n" + prefix + "\n");
}

TEST_F(AppLogTest, RotatesOnlyPastFiveMebibytes) {
  AppLog log = open();
  std::ofstream(log_path(), std::ios::binary) << std::string(kAppLogRotateSize, 'x');
  const std::string old_generation = "geração antiga\n";
  std::ofstream(log_path().string() + ".1") << old_generation;
  ASSERT_FALSE(app_log_write(log, "cabe"));
  EXPECT_EQ(fs::file_size(log_path().string() + ".1"), old_generation.size()) << "exactly 5 MiB must not rotate";

  std::ofstream(log_path(), std::ios::binary | std::ios::trunc) << std::string(kAppLogRotateSize + 1, 'x');
  ASSERT_FALSE(app_log_write(log, "novo"));
  EXPECT_EQ(fs::file_size(log_path().string() + ".1"), kAppLogRotateSize + 1);
  EXPECT_EQ(read_file(log_path()), "2024-05-01T13:04:05Z [pid " + std::to_string(getpid()) + "] [menu] novo\n");
}

TEST_F(AppLogTest, DeletedFolderIsCreatedAgainByTheNextMessage) {
  AppLog log = open();
  fs::remove_all(log_path().parent_path());
  ASSERT_FALSE(app_log_write(log, "de volta"));
  EXPECT_NE(read_file(log_path()).find("de volta"), std::string::npos);
}

TEST_F(AppLogTest, WriteFailureIsReportedNotThrown) {
  AppLog log = open();
  fs::remove_all(log_path().parent_path());
  std::ofstream(log_path().parent_path()) << "um arquivo no lugar da pasta";
  auto failure = app_log_write(log, "perdida");
  ASSERT_TRUE(failure.has_value());
  EXPECT_FALSE(failure->empty());
}

TEST_F(AppLogTest, ConcurrentWritersNeverTearALine) {
  AppLog log = open();
  constexpr int kThreads = 8, kLines = 10000;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([&log, t] {
      for (int i = 0; i < kLines; ++i) app_log_write(log, "t" + std::to_string(t) + " l" + std::to_string(i));
    });
  for (auto& w : writers) w.join();

  const std::string prefix = "2024-05-01T13:04:05Z [pid " + std::to_string(getpid()) + "] [menu] t";
  std::vector<int> next(kThreads, 0);
  std::istringstream lines(read_file(log_path()));
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << "torn line: " << line;
    const int thread = std::stoi(line.substr(prefix.size()));
    const std::string expected_tail = std::to_string(thread) + " l" + std::to_string(next[thread]++);
    ASSERT_EQ(line.substr(prefix.size()), expected_tail) << "lines of one thread out of order or torn";
  }
  EXPECT_EQ(count, kThreads * kLines);
}

TEST_F(AppLogTest, OpenComplainsWhenTheFolderCannotBeMade) {
  std::ofstream(env.root() / "arquivo") << "x";
  env.set("KORVANE_DATA_DIR", (env.root() / "arquivo" / "dados").string());
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(open_log(LaunchOrigin::Direto).has_value());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("korvane: log indisponível: " + (env.root() / "arquivo" / "dados" / "logs" / "app.log").string() + ": ", 0), 0u)
      << err;
}

TEST_F(AppLogTest, OpenComplainsWithoutADataDirectory) {
  env.set("KORVANE_DATA_DIR", std::nullopt);
  env.set("HOME", std::nullopt);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(open_log(LaunchOrigin::Direto).has_value());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "korvane: log indisponível: diretório de dados indisponível (defina KORVANE_DATA_DIR ou HOME)\n");
}

// No log is installed in the test process, so messages take the standard-error road.
TEST(AppLogFallback, MessagesGoToStandardErrorWithoutALog) {
  ASSERT_EQ(installed_app_log(), nullptr);
  ::testing::internal::CaptureStderr();
  app_log("mensagem\nde fundo");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "mensagem\nde fundo\n");

  ::testing::internal::CaptureStderr();
  report_fatal("falha ao iniciar: x");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "korvane: falha ao iniciar: x\n");

  testing::CommandHarness harness;
  ::testing::internal::CaptureStderr();
  auto answer = harness.call("gui_log", {{"message", "x\r\ny"}});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[ui] x  y\n");
  EXPECT_EQ(answer.json(), nullptr);
  EXPECT_FALSE(harness.call("gui_log", {{"message", 3}}).ok());
}

}  // namespace
}  // namespace korvane
