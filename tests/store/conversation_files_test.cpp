/*
 * Drives the conversation commands against a real store and real files. A conversation is a file
 * with one JSON value per line, its gap mark is an entry in app_state, and its owners come from
 * rows in sessions. The tests write files and rows directly to set up states such as torn lines or
 * mixed owners, then look at the result through the commands. A read returns the items and an
 * `incomplete` flag, which a gap mark raises, as does a damaged line with a good one after it. The
 * last test kills a writer process in the middle of an append.
 */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "commands/all_commands.h"
#include "store/conversation_files.h"
#include "store/row_owner.h"
#include "support/command_harness.h"
#include "support/raw_database.h"
#include "support/temp_store.h"

namespace korvane {
namespace {

using nlohmann::json;

constexpr const char* kId = "conv-0001";

// Starts each test as "ana", who owns the default conversation through one row. Tests that need
// another reader change the identity later.
class ConversationFiles : public ::testing::Test {
 protected:
  ConversationFiles() {
    be("ana");
    harness.add_state(temp.shared());
    own(kId, "ana");
  }
  // The identity is captured by value, so the provider stays valid after this call returns. An
  // empty optional stands for having no identity.
  void be(std::optional<std::string> identity) {
    temp.store().set_identity_provider([identity] { return identity; });
  }
  // Adds a row on each call, so two calls with different names give one conversation two owners.
  // The id goes into the SQL as it is and must not contain a quote.
  void own(const std::string& id, const std::string& who) {
    db.exec("INSERT INTO sessions (project_path, command, started_at, conversation_id, owner) VALUES ('/p', 'chat', 1, '" + id +
            "', '" + normalise_owner(who) + "')");
  }
  std::filesystem::path file(const std::string& id = kId) { return temp.env().data_dir() / "conversations" / (id + ".jsonl"); }
  // Adds the bytes as they are, without a line break, so a test can leave a torn last line. Since
  // it appends, a test that wants fresh content has to remove the file first.
  void write_raw(const std::string& bytes) {
    std::filesystem::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary | std::ios::app) << bytes;
  }
  json read(const std::string& id = kId) { return harness.call("conversation_read", {{"conversationId", id}}).json(); }
  testing::Answer append(const json& items, bool gap = false, const std::string& id = kId) {
    return harness.call("conversation_append", {{"conversationId", id}, {"items", items}, {"gap", gap}});
  }
  // The aggregate yields a row even when nothing matches, so a missing mark reads as "none"
  // instead of giving no result.
  std::string mark(const std::string& id = kId) {
    return db.one("SELECT coalesce(max(value), 'none') FROM app_state WHERE key = 'conversation.gap:" + id + "'");
  }

  // The order matters: the raw connection is initialised from the store's file, so the store has
  // to be built first.
  testing::TempStore temp;
  testing::RawDatabase db{temp.store().file()};
  testing::CommandHarness harness{store_commands()};
};

TEST_F(ConversationFiles, IdsOf8To64LettersDigitsAndHyphensOnly) {
  struct Case {
    std::string id;
    bool valid;
  };
  // The lengths sit on both sides of each limit: 7 and 65 fail, 8 and 64 pass. "conv_0001" has a
  // permitted length and fails only for its underscore, and "ç" shows that letters beyond ASCII
  // are refused. The valid ids have no row in sessions, so an append does not need one.
  const Case cases[] = {{std::string(7, 'a'), false}, {std::string(8, 'a'), true}, {std::string(64, '-'), true},
                        {std::string(65, 'a'), false}, {"conv_0001", false},      {"conv.0001", false},
                        {"conversa-ç", false}};
  for (const Case& c : cases) {
    auto answer = append(json::array({1}), false, c.id);
    if (c.valid) EXPECT_TRUE(answer.ok()) << c.id;
    else EXPECT_EQ(answer.error(), "identificação de conversa inválida: " + json(c.id).dump()) << c.id;
  }
}

TEST_F(ConversationFiles, AppendedItemsReadBackInOrder) {
  ASSERT_TRUE(append(json::parse(R"([{"type":"message.text","text":"olá"},[1,2]])")).ok());
  // An empty append succeeds and must not leave a line behind, as the exact comparison below
  // shows.
  ASSERT_TRUE(append(json::array()).ok());
  ASSERT_TRUE(append(json::array({"três"})).ok());
  EXPECT_EQ(read(), json::parse(R"({"items":[{"text":"olá","type":"message.text"},[1,2],"três"],"incomplete":false})"));
  std::ifstream in(file());
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, R"({"text":"olá","type":"message.text"})");
}

TEST_F(ConversationFiles, DamagedLinesMakeTheTranscriptIncompleteOnlyWhenACompleteLineFollows) {
  struct Case {
    const char* title;
    std::string content;
    std::string expected;
  };
  // A bad line is skipped in each case, but it counts as a loss only when a complete line follows.
  // Blank lines do not count as complete, so the second case stays complete and the third does
  // not.
  const Case cases[] = {
      {"torn last line", "1\n2\n{\"torn", R"({"items":[1,2],"incomplete":false})"},
      {"bad line then blanks", "1\n{bad\n  \n\t\r\n\f\n", R"({"items":[1],"incomplete":false})"},
      {"bad line then a good one", "1\n{bad\n\n2\n", R"({"items":[1,2],"incomplete":true})"},
      {"carriage returns and spaces around values", " 1 \r\n\r\n\"x\"\r\n", R"({"items":[1,"x"],"incomplete":false})"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(file());
    write_raw(c.content);
    EXPECT_EQ(read(), json::parse(c.expected)) << c.title;
  }
}

// The append has to end the torn line before it writes. Joined on, the file would hold {"torn2 and
// the new item would be lost. Kept apart, 2 is read whole, and because it follows a damaged line
// the transcript now counts as incomplete.
TEST_F(ConversationFiles, AnAppendAfterATornLineKeepsTheNewItemsWhole) {
  write_raw("1\n{\"torn");
  ASSERT_TRUE(append(json::array({2})).ok());
  EXPECT_EQ(read(), json::parse(R"({"items":[1,2],"incomplete":true})"));
}

TEST_F(ConversationFiles, ALongFileKeepsItsLast5000Items) {
  std::string content;
  // The lines hold 0 to 5999, so the last 5000 items begin at 1000. Leaving out the older ones
  // does not mark the transcript as incomplete.
  for (int i = 0; i < 6000; ++i) content += std::to_string(i) + "\n";
  write_raw(content);
  const json transcript = read();
  ASSERT_EQ(transcript["items"].size(), 5000u);
  EXPECT_EQ(transcript["items"][0], 1000);
  EXPECT_EQ(transcript["items"][4999], 5999);
  EXPECT_EQ(transcript["incomplete"], false);
}

TEST_F(ConversationFiles, TheGapMarkKeepsItsFirstTimeAndMakesEveryReadIncomplete) {
  // A gap without items sets the mark alone and creates no file.
  ASSERT_TRUE(append(json::array(), true).ok());
  EXPECT_FALSE(std::filesystem::exists(file()));
  const std::string first = mark();
  ASSERT_NE(first, "none");
  EXPECT_EQ(read(), json::parse(R"({"items":[],"incomplete":true})"));
  // A value that no clock would give now makes it visible whether the second gap replaces the
  // first time or keeps it.
  db.exec("UPDATE app_state SET value = '12' WHERE key LIKE 'conversation.gap:%'");
  ASSERT_TRUE(append(json::array({1}), true).ok());
  EXPECT_EQ(mark(), "12");
  EXPECT_EQ(read(), json::parse(R"({"items":[1],"incomplete":true})"));
}

TEST_F(ConversationFiles, AFailedWriteSetsTheMark) {
  // This makes the write fail for any user, whereas removed permissions would not stop root.
  std::filesystem::create_directories(file());  // a folder where the file should be
  auto answer = append(json::array({1}));
  EXPECT_EQ(answer.error().rfind("não foi possível gravar o histórico da conversa conv-0001: ", 0), 0u) << answer.error();
  EXPECT_NE(mark(), "none");
}

TEST_F(ConversationFiles, OnlyTheOwnerReadsOrDeletes) {
  write_raw("1\n");
  // A conversation with two owners is closed even to "ana", who is one of them, and so is one
  // without any row. Reading gives an empty transcript and no error.
  own("conv-mixed", "ana");
  own("conv-mixed", "bia");
  write_raw("");
  std::ofstream(file("conv-mixed")) << "1\n";
  std::ofstream(file("conv-orphan")) << "1\n";
  EXPECT_EQ(read("conv-mixed"), json::parse(R"({"items":[],"incomplete":false})"));
  EXPECT_EQ(read("conv-orphan"), json::parse(R"({"items":[],"incomplete":false})"));
  // The command answers ok even though it removes nothing, so the file itself has to be checked.
  ASSERT_TRUE(harness.call("conversation_delete", {{"conversationId", "conv-mixed"}, {"rowId", 0}}).ok());
  EXPECT_TRUE(std::filesystem::exists(file("conv-mixed")));

  be("bia");
  // Gap marks live in this table, so after this none is left that could turn `incomplete` to true
  // in the comparison.
  db.exec("DELETE FROM app_state");
  EXPECT_EQ(read(), json::parse(R"({"items":[],"incomplete":false})"));
  be(std::nullopt);
  db.exec("DELETE FROM app_state");
  EXPECT_EQ(read(), json::parse(R"({"items":[],"incomplete":false})"));
  ASSERT_TRUE(harness.call("conversation_delete", {{"conversationId", kId}, {"rowId", 0}}).ok());
  EXPECT_TRUE(std::filesystem::exists(file()));
}

TEST_F(ConversationFiles, DeletingRemovesFileMarkAndRowsAndBareRowsOnlyByTheirId) {
  ASSERT_TRUE(append(json::array({1}), true).ok());
  db.exec("INSERT INTO sessions (id, project_path, command, started_at, owner) VALUES (50, '/p', 'chat', 1, '" +
          normalise_owner("ana") + "')");
  const std::string in_conversation = db.one("SELECT id FROM sessions WHERE conversation_id = 'conv-0001'");
  // A row that belongs to a conversation is not removed by its row id alone: the command succeeds,
  // but the count stays at 1. Only rows without a conversation, such as row 50 below, go this way,
  // and leaving conversationId out works like passing null.
  ASSERT_TRUE(harness.call("conversation_delete", {{"conversationId", nullptr}, {"rowId", std::stoll(in_conversation)}}).ok());
  EXPECT_EQ(db.one("SELECT count(*) FROM sessions WHERE conversation_id = 'conv-0001'"), "1");

  ASSERT_TRUE(harness.call("conversation_delete", {{"conversationId", kId}, {"rowId", 0}}).ok());
  EXPECT_FALSE(std::filesystem::exists(file()));
  EXPECT_EQ(mark(), "none");
  EXPECT_EQ(db.one("SELECT count(*) FROM sessions WHERE conversation_id = 'conv-0001'"), "0");

  ASSERT_TRUE(harness.call("conversation_delete", {{"rowId", 50}}).ok());
  EXPECT_EQ(db.one("SELECT count(*) FROM sessions"), "0");
}

TEST_F(ConversationFiles, AWriterKilledMidAppendLeavesAReadableFile) {
  ASSERT_TRUE(append(json::array({"antes"})).ok());
  json big = json::array();
  // One batch is 1000 texts of 5000 characters, a little over 5 MB in the file, which is large
  // enough to be interrupted while it is being written.
  for (int i = 0; i < 1000; ++i) big.push_back(std::string(5000, 'x'));
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    (void)!write(ready[1], "g", 1);
    // The child appends until it is killed and never returns, so it cannot run on into the rest of
    // the test.
    for (;;) (void)append_conversation(temp.store(), temp.env().data_dir(), kId, big, false);
  }
  // The parent closes its writing end so that the read below returns 0, and does not block
  // forever, if the child dies before it signals.
  close(ready[1]);
  char go;
  ASSERT_EQ(::read(ready[0], &go, 1), 1);
  close(ready[0]);
  // Past the first 5 MB batch, the second one is being written.
  while (std::filesystem::file_size(file()) < 6u * 1024 * 1024) std::this_thread::yield();
  // SIGKILL leaves the writer no chance to finish or tidy up its line. The wait makes sure it is
  // gone before the next append touches the file.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);

  ASSERT_TRUE(append(json::array({"depois"})).ok());
  const json transcript = read();
  const json& items = transcript["items"];
  // The minimum is "antes", the 1000 items of the first batch and "depois". The loop below then
  // checks that what lies between is whole, so a torn line was dropped and not returned in part.
  ASSERT_GE(items.size(), 1002u) << "the first batch was complete";
  EXPECT_EQ(items.front(), "antes");
  EXPECT_EQ(items.back(), "depois");
  for (std::size_t i = 1; i + 1 < items.size(); ++i) ASSERT_EQ(items[i], big[0]) << "item " << i << " is not whole";
}

}  // namespace
}  // namespace korvane
