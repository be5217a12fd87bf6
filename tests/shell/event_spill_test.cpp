// A window's spilled events come back from their file whole, in order, with their marks, whatever
// their size against the read-ahead, and the file starts again once read to its end.
#include <gtest/gtest.h>

#include "shell/event_spill.h"
#include "support/file_tree.h"

namespace korvane::testing {
namespace {

TEST(EventSpill, EventsComeBackWholeAndInOrderWhateverTheirSize) {
  FileTree folder;
  auto spill = EventSpill::make(folder.root());
  ASSERT_TRUE(spill);
  const std::size_t read_ahead = 256 * 1024;
  struct Case {
    const char* name;
    std::size_t size;
    bool at_once;
  };
  const Case cases[] = {
      {"empty", 0, false},          {"one byte", 1, true},
      {"a log line", 300, false},   {"just within the read-ahead", read_ahead - 9, false},
      {"the read-ahead", read_ahead, true}, {"just past the read-ahead", read_ahead + 1, false},
      {"a few MiB", 3u << 20, false}, {"a line after the long ones", 300, true},
  };
  for (int round = 0; round < 2; ++round) {
    std::size_t marked = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      std::string text(cases[i].size, static_cast<char>('a' + i));
      if (!text.empty()) text.back() = '\n';
      ASSERT_TRUE(spill->append(text, cases[i].at_once)) << cases[i].name;
      marked += cases[i].at_once ? 1 : 0;
    }
    EXPECT_EQ(spill->at_once(), marked);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      ASSERT_EQ(spill->next_size(), cases[i].size) << cases[i].name;
      auto event = spill->read();
      ASSERT_TRUE(event) << cases[i].name;
      std::string expected(cases[i].size, static_cast<char>('a' + i));
      if (!expected.empty()) expected.back() = '\n';
      EXPECT_EQ(event->text, expected) << cases[i].name;
      EXPECT_EQ(event->at_once, cases[i].at_once) << cases[i].name;
    }
    EXPECT_TRUE(spill->empty()) << "round " << round;
    EXPECT_EQ(spill->bytes(), 0u);
    EXPECT_EQ(spill->at_once(), 0u);
    EXPECT_FALSE(spill->read());
  }
}

// About 20 MB in all, so that read-back parts of the file go back to the file system meanwhile.
TEST(EventSpill, WritingAndReadingInTurnKeepsTheOrder) {
  FileTree folder;
  auto spill = EventSpill::make(folder.root());
  ASSERT_TRUE(spill);
  std::string sent, received;
  for (int i = 0; i < 2000; ++i) {
    const std::string event = std::to_string(i) + std::string(static_cast<std::size_t>(i % 500) * 40, '.') + ";";
    ASSERT_TRUE(spill->append(event, false));
    sent += event;
    if (i % 3 == 0) received += spill->read()->text;
  }
  while (auto event = spill->read()) received += event->text;
  EXPECT_EQ(received, sent);
}

TEST(EventSpill, NoSpillIsMadeWhereNoFileCanBeMade) {
  FileTree folder;
  EXPECT_FALSE(EventSpill::make(folder.path("missing")));
}

}  // namespace
}  // namespace korvane::testing
