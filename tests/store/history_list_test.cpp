/*
 * Checks the history_list command against rows written straight into the database, which lets the
 * fixture plant damaged JSON and a second owner. Calls go through the command harness, and the
 * answers are compared either as parsed JSON or as raw text where key order matters. The active
 * owner comes from the identity provider set on the store, so replacing that provider changes what
 * later calls may see. The last test asks SQLite for its query plan instead of calling the
 * command.
 */
#include <gtest/gtest.h>

#include "commands/all_commands.h"
#include "store/row_owner.h"
#include "support/command_harness.h"
#include "support/raw_database.h"
#include "support/temp_store.h"

namespace korvane {
namespace {

using nlohmann::json;

class HistoryList : public ::testing::Test {
 protected:
  HistoryList() {
    temp.store().set_identity_provider([] { return std::optional<std::string>("ana"); });
    harness.add_state(temp.shared());
    const std::string ana = normalise_owner("ana"), bia = normalise_owner("bia");
    // Runs 1 and 2 share the start 100 to force a tie. Run 4 is the newest but belongs to bia, so
    // it would come first if the owner filter failed. Session 3 has the path '/loja/', with a
    // trailing slash.
    db.exec(
        "INSERT INTO runs (id, project_path, run_id, input, engine, options_json, started_at, status, cost_usd, origin, owner) VALUES "
        "(1, '/loja', 'r1', 'i', 'claude', '{\"a\":1}', 100, 'finished', 2, 'cli', '" + ana + "'),"
        "(2, '/loja', 'r2', 'i', 'codex', 'not json', 100, 'running', 0, NULL, '" + ana + "'),"
        "(3, '/blog', 'r3', 'i', 'claude', '{}', 300, 'failed', 0.5, 'gui', '" + ana + "'),"
        "(4, '/loja', 'r4', 'i', 'claude', '{}', 999, 'failed', 0, 'gui', '" + bia + "');"
        "INSERT INTO sessions (id, project_path, command, started_at, cost_usd, tokens_json, owner, title) VALUES "
        "(1, '/loja', 'chat', 50, NULL, 'nope', '" + ana + "', 'Carrinho'),"
        "(2, '/loja', 'init', 60, 0.25, '{\"in\":3}', '" + bia + "', NULL),"
        "(3, '/loja/', 'chat', 70, 1, '{}', '" + ana + "', NULL);");
  }

  json list(const json& args) { return harness.call("history_list", args).json(); }
  static std::vector<std::int64_t> ids(const json& rows) {
    std::vector<std::int64_t> out;
    for (const auto& row : rows) out.push_back(row["id"].get<std::int64_t>());
    return out;
  }

  testing::TempStore temp;
  testing::RawDatabase db{temp.store().file()};
  testing::CommandHarness harness{store_commands()};
};

TEST_F(HistoryList, ListsTheActiveOwnersRowsNewestFirstWithHigherIdsFirstOnTies) {
  const json all = list(json::object());
  EXPECT_EQ(ids(all["runs"]), (std::vector<std::int64_t>{3, 2, 1}));
  EXPECT_EQ(ids(all["sessions"]), (std::vector<std::int64_t>{3, 1}));
  // A null project means the same as no project at all.
  EXPECT_EQ(list({{"project", nullptr}}), all);
  const json loja = list({{"project", "/loja"}});
  EXPECT_EQ(ids(loja["runs"]), (std::vector<std::int64_t>{2, 1}));
  // Paths are compared exactly: session 3 under '/loja/' is not part of '/loja'.
  EXPECT_EQ(ids(loja["sessions"]), (std::vector<std::int64_t>{1}));
}

TEST_F(HistoryList, RowsKeepTheirKeyOrderAndReadDamagedJsonAsEmpty) {
  const auto answer = harness.call("history_list", {{"project", "/loja"}});
  const json listing = answer.json();
  // The raw text is searched because parsing into nlohmann::json sorts the keys and would hide
  // their order.
  EXPECT_NE(answer.data.find(
            R"({"id":1,"projectPath":"/loja","runId":"r1","input":"i","engine":"claude","options":{"a":1},"startedAt":100,)"
            R"("endedAt":null,"status":"finished","tokensIn":0,"tokensOut":0,"tokensCacheRead":0,"tokensCacheCreate":0,)"
            R"("costUsd":2.0,"origin":"cli"})"), std::string::npos) << answer.data;
  // Index 0 is run 2, which wins the tie at 100 by its higher id; its options hold 'not json' and
  // its origin is NULL.
  EXPECT_EQ(listing["runs"][0]["options"], json::object());
  EXPECT_EQ(listing["runs"][0]["origin"], "unknown");
  EXPECT_EQ(answer.data.find(R"("sessions":[{"id":1,"projectPath":"/loja","command":"chat","sessionId":null,"model":null,)"
                             R"("startedAt":50,"endedAt":null,"costUsd":null,"tokens":{},"engine":"claude","worktreePath":null,)"
                             R"("title":"Carrinho","conversationId":null}]})") != std::string::npos,
            true)
      << answer.data;
}

TEST_F(HistoryList, WithoutAnActiveOwnerBothListsAreEmpty) {
  // Both the provider's answer and the app_state rows are removed, so that no owner is left to
  // list for.
  temp.store().set_identity_provider([] { return std::optional<std::string>(); });
  db.exec("DELETE FROM app_state");
  EXPECT_EQ(list(json::object()), json::parse(R"({"runs":[],"sessions":[]})"));
}

TEST_F(HistoryList, TheOwnerFilterSearchesTheOwnerIndex) {
  for (const char* table : {"runs", "sessions"}) {
    std::string details;
    // NULL IS NULL takes the place of an absent project filter, and LIMIT -1 means no limit in
    // SQLite. The last column of each plan row holds the readable detail.
    for (const auto& row : db.rows(std::string("EXPLAIN QUERY PLAN SELECT id FROM ") + table +
                                   " WHERE NULL IS NULL AND owner = 'x' ORDER BY started_at DESC, id DESC LIMIT -1"))
      details += row.back() + " / ";
    // "(owner=?)" after the index name shows that the index is searched by owner, not merely
    // scanned in order.
    EXPECT_NE(details.find(std::string("INDEX ") + table + "_owner_started (owner=?)"), std::string::npos) << details;
  }
}

}  // namespace
}  // namespace korvane
