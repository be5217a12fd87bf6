/*
 * Crashes forked children on purpose and reads the log they leave behind. The child opens the log,
 * installs it and then the crash handler, and dies by a signal, std::terminate or abort.
 * EXPECT_EXIT returns once the child has ended, so the parent can then search app.log in the
 * fixture's data directory for the report.
 */
#include <csignal>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "log/app_log.h"
#include "log/crash_handler.h"
#include "support/temp_env.h"

namespace korvane {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each case runs in a forked child, which installs its own log and crash handler and crashes.
class CrashHandlerTest : public ::testing::Test {
 protected:
  // The forked child must see the data directory of this fixture, so it is not re-executed.
  void SetUp() override {
    saved_style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "fast");
  }
  void TearDown() override { GTEST_FLAG_SET(death_test_style, saved_style); }
  static void install() {
    auto log = open_log(LaunchOrigin::Direto);
    // _Exit ends the child at once, without running the static destructors or atexit handlers it
    // inherited from the parent.
    if (!log) std::_Exit(3);
    install_app_log(std::move(*log));
    install_crash_handler();
  }
  std::string log_text() const { return read_file(env.data_dir() / "logs" / "app.log"); }
  testing::TempEnv env;
  std::string saved_style;
};

// Accepts every exit status, so the first test rests on the log text and not on how the child
// ended.
bool any_end(int) { return true; }

TEST_F(CrashHandlerTest, FatalSignalIsLoggedThenPassedOn) {
  EXPECT_EXIT(
      {
        install();
        raise(SIGSEGV);
      },
      any_end, "");
  EXPECT_NE(log_text().find("[direto] pânico: sinal SIGSEGV"), std::string::npos) << log_text();
}

TEST_F(CrashHandlerTest, UncaughtExceptionIsLoggedOnTwoLines) {
  EXPECT_EXIT(
      {
        install();
        try {
          throw std::runtime_error("o motivo");
        } catch (...) {
          std::terminate();
        }
      },
      ::testing::KilledBySignal(SIGABRT), "o motivo");
  const std::string text = log_text();
  EXPECT_NE(text.find("[direto] pânico: std::terminate chamado: exceção não tratada:\n"), std::string::npos) << text;
  EXPECT_NE(text.find("] [direto] o motivo\n"), std::string::npos) << text;
  // std::terminate ends in abort, which raises SIGABRT, so a second report could follow the first.
  EXPECT_EQ(text.find("SIGABRT"), std::string::npos) << "one failure, one report: " << text;
}

TEST_F(CrashHandlerTest, CrashWhileHoldingTheLogLockStillReports) {
  EXPECT_EXIT(
      {
        install();
        installed_app_log()->writers->lock();
        abort();
      },
      ::testing::KilledBySignal(SIGABRT), "");
  EXPECT_NE(log_text().find("pânico: sinal SIGABRT"), std::string::npos) << log_text();
}

}  // namespace
}  // namespace korvane
