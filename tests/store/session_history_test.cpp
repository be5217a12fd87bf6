/*
 * Covers record_session, which inserts a session when the record has no id and rewrites the
 * existing row when it has one. Records are written as JSON text and converted to SessionRecord,
 * so the tests also fix how missing keys and explicit nulls are read. The stored row is then
 * checked over a raw connection to the same temporary store. Much of the interest lies in which
 * columns an update may change and which owner a new row receives.
 */
#include <gtest/gtest.h>

#include "store/row_owner.h"
#include "store/session_history.h"
#include "support/raw_database.h"
#include "support/temp_store.h"

namespace korvane {
namespace {

using nlohmann::json;
using testing::RawDatabase;

// Treats no path as a worktree, so the active card is looked up under the session's own project
// path.
Result<std::optional<std::string>> no_worktrees(Store&, const std::string&) { return std::optional<std::string>(); }

class SessionHistory : public ::testing::Test {
 protected:
  SessionHistory() { be("ana"); }
  void be(std::optional<std::string> identity) {
    temp.store().set_identity_provider([identity] { return identity; });
  }
  // Malformed or wrongly typed input throws during the conversion, before record_session is
  // called; what record_session itself refuses comes back as a failed Result.
  Result<std::int64_t> record(const char* record_json) {
    return record_session(temp.store(), json::parse(record_json).get<SessionRecord>(), no_worktrees);
  }
  std::int64_t recorded(const char* record_json) {
    auto id = record(record_json);
    EXPECT_TRUE(id) << id.error();
    return id ? *id : -1;
  }
  std::string row(std::int64_t id, const std::string& columns) {
    return db.one("SELECT " + columns + " FROM sessions WHERE id = " + std::to_string(id));
  }

  testing::TempStore temp;
  RawDatabase db{temp.store().file()};
};

TEST_F(SessionHistory, ANewRowTakesItsDefaultsAndTheActiveOwner) {
  const std::int64_t id = recorded(R"({"projectPath":"/loja","command":"chat","startedAt":10})");
  EXPECT_EQ(row(id, "engine||'|'||tokens_json||'|'||started_at||'|'||owner"), "claude|{}|10|" + normalise_owner("ana"));
  // A null sent for tokens is stored as the JSON text null, while leaving the key out, as above,
  // stores {}.
  const std::int64_t null_tokens = recorded(R"({"projectPath":"/loja","command":"chat","tokens":null})");
  EXPECT_EQ(row(null_tokens, "tokens_json"), "null");
  EXPECT_GT(std::stoll(row(null_tokens, "started_at")), 1700000000);
}

TEST_F(SessionHistory, InvalidEngineOrConversationIdStoresNothing) {
  auto engine = record(R"({"projectPath":"/loja","command":"chat","engine":"agent"})");
  EXPECT_EQ(engine.error(), "engine de sessão inválida: `agent` (esperado um de claude, codex, cursor)");
  auto conversation = record(R"({"projectPath":"/loja","command":"chat","conversationId":"abc"})");
  EXPECT_EQ(conversation.error(), "identificação de conversa inválida: \"abc\"");
  EXPECT_EQ(db.one("SELECT count(*) FROM sessions"), "0");
  // A null engine does not fall back to the default: the conversion throws, unlike the unknown
  // engine name above, which is refused through the Result.
  EXPECT_THROW(json::parse(R"({"projectPath":"/loja","command":"chat","engine":null})").get<SessionRecord>(),
               std::invalid_argument);
}

TEST_F(SessionHistory, AnUpdateRewritesTheRowButKeepsCardOwnerConversationAndUnsentTexts) {
  db.exec("INSERT INTO prefs VALUES ('trello.activeCard:/loja', '{\"cardId\":\"c1\"}')");
  const std::int64_t id = recorded(
      R"({"projectPath":"/loja","command":"chat","sessionId":"s1","model":"m","startedAt":10,
          "worktreePath":"/wt/1","title":"Carrinho","conversationId":"conv-0001"})");
  // With the pref gone, a card id of c1 after the update can only have been kept from the row, not
  // looked up again.
  db.exec("DELETE FROM prefs");
  be("bia");
  // The update leaves out two groups of keys with different results: sessionId and model become
  // NULL, while worktreePath and title keep their values. The new conversation id is ignored
  // because the row already has conv-0001. The temporary string behind c_str() lives until the
  // whole statement ends, so record can read it.
  auto updated = record(
      (R"({"id":)" + std::to_string(id) +
       R"(,"projectPath":"/loja","command":"chat","endedAt":20,"costUsd":0.5,"engine":"codex","conversationId":"conv-0002"})")
          .c_str());
  ASSERT_TRUE(updated) << updated.error();
  EXPECT_EQ(*updated, id);
  EXPECT_EQ(row(id, "coalesce(session_id,'NULL')||'|'||coalesce(model,'NULL')||'|'||ended_at||'|'||cost_usd||'|'||engine"),
            "NULL|NULL|20|0.5|codex");
  EXPECT_EQ(row(id, "worktree_path||'|'||title||'|'||conversation_id||'|'||card_id||'|'||owner"),
            "/wt/1|Carrinho|conv-0001|c1|" + normalise_owner("ana"));
  EXPECT_GT(std::stoll(row(id, "started_at")), 1700000000) << "an update without startedAt moves the start to now";
}

TEST_F(SessionHistory, AnUpdateFillsAMissingConversationOnce) {
  const std::int64_t id = recorded(R"({"projectPath":"/loja","command":"chat"})");
  const std::string update = R"({"id":)" + std::to_string(id) + R"(,"projectPath":"/loja","command":"chat","conversationId":"conv-0001"})";
  // The row had no conversation yet, so this time the id sent with the update is stored.
  ASSERT_TRUE(record(update.c_str()));
  EXPECT_EQ(row(id, "conversation_id"), "conv-0001");
}

TEST_F(SessionHistory, AnUnknownIdFailsAndInsertsNothing) {
  auto answer = record(R"({"id":42,"projectPath":"/loja","command":"chat"})");
  EXPECT_EQ(answer.error(), "sessão 42 não existe no histórico");
  EXPECT_EQ(db.one("SELECT count(*) FROM sessions"), "0");
}

TEST_F(SessionHistory, NewRowsOfAConversationKeepItsFirstOwner) {
  recorded(R"({"projectPath":"/loja","command":"chat","conversationId":"conv-0001"})");
  be("bia");
  const std::int64_t under_bia = recorded(R"({"projectPath":"/loja","command":"chat","conversationId":"conv-0001"})");
  // The first row of conv-0001 belongs to ana, and that outweighs the identity active when a later
  // row is added.
  EXPECT_EQ(row(under_bia, "owner"), normalise_owner("ana"));
  be(std::nullopt);
  // Dropping the identity alone would fall back to the remembered owner, so app_state is emptied
  // too. With no active owner left, ana can only come from the conversation, and the row without
  // one below stays NULL.
  db.exec("DELETE FROM app_state");
  const std::int64_t nobody = recorded(R"({"projectPath":"/loja","command":"chat","conversationId":"conv-0001"})");
  EXPECT_EQ(row(nobody, "owner"), normalise_owner("ana"));
  const std::int64_t bare = recorded(R"({"projectPath":"/loja","command":"chat"})");
  EXPECT_EQ(row(bare, "coalesce(owner, 'NULL')"), "NULL");
}

}  // namespace
}  // namespace korvane
