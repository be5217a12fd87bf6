// The confirmation channel as a started program takes it: only the writing end of a pipe named
// by the variable counts, and neither the variable nor the descriptor reaches what it starts.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/start_confirmation.h"
#include "support/temp_env.h"

namespace korvane {
namespace {

constexpr const char* kVariable = "KORVANE_TEST_CHANNEL";

TEST(StartConfirmation, OnlyTheWritingEndOfAPipeIsTakenAndNothingStartedLaterInheritsIt) {
  testing::TempEnv env;
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const int file = ::open("/dev/null", O_WRONLY);
  struct Row {
    const char* name;
    std::string value;
    bool taken;
  };
  const std::vector<Row> rows = {
      {"a pipe's writing end", std::to_string(ends[1]), true},
      {"a pipe's reading end", std::to_string(ends[0]), false},
      {"a file", std::to_string(file), false},
      {"a closed descriptor", "987", false},
      {"standard output", "1", false},
      {"not a number", "3x", false},
      {"empty", "", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    env.set(kVariable, row.value);
    const auto channel = take_confirmation_channel(kVariable);
    EXPECT_EQ(std::getenv(kVariable), nullptr) << "the variable goes in every case";
    EXPECT_EQ(channel.has_value(), row.taken);
    if (channel) {
      EXPECT_EQ(::fcntl(*channel, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    }
  }
  EXPECT_FALSE(take_confirmation_channel(kVariable)) << "unset";

  send_start_confirmation(ends[1]);
  char word = 0;
  EXPECT_EQ(::read(ends[0], &word, 1), 1);
  EXPECT_EQ(::read(ends[0], &word, 1), 0) << "closed after the word";
  ::close(ends[0]);
  ::close(file);
}

}  // namespace
}  // namespace korvane
