// The history recording commands as the interface calls them, with the worktree rows of a real
// store deciding which project a worktree folder's card comes from.
#include <gtest/gtest.h>

#include "commands/all_commands.h"
#include "store/prefs.h"
#include "store/row_owner.h"
#include "support/command_harness.h"
#include "support/raw_database.h"
#include "support/temp_store.h"
#include "worktree/worktree_records.h"

namespace korvane {
namespace {

using nlohmann::json;

// Makes "ana" the active owner and ties the folder /dados/worktrees/loja-1 to the project /loja.
// The active card is stored under /loja only, so a record made in the worktree folder can get
// c-loja only through the worktrees row.
class HistoryCommands : public ::testing::Test {
 protected:
  HistoryCommands() {
    temp.store().set_identity_provider([] { return std::optional<std::string>("ana"); });
    harness.add_state(temp.shared());
    WorktreeRow worktree{"h-1", "/loja", "/dados/worktrees/loja-1", "korvane/x-1", "main", std::string(40, 'a'), "session",
                         std::string("chat"), std::nullopt, "ativa", std::nullopt, 100, std::nullopt};
    EXPECT_TRUE(worktree_insert(temp.store(), worktree));
    EXPECT_TRUE(write_pref(temp.store(), "trello.activeCard:/loja", json{{"cardId", "c-loja"}}));
  }
  // The columns argument is pasted in as an SQL expression, so several values can be joined with
  // || and compared as one string. A NULL among them would turn the whole result into NULL.
  std::string column(const char* table, std::int64_t id, const std::string& columns) {
    return db.one(std::string("SELECT ") + columns + " FROM " + table + " WHERE id = " + std::to_string(id));
  }

  // The declaration order matters: db and harness are built from temp's store, and destruction in
  // reverse order releases them before the store goes.
  testing::TempStore temp;
  testing::RawDatabase db{temp.store().file()};
  testing::CommandHarness harness{store_commands()};
};

TEST_F(HistoryCommands, AWorktreeFolderRecordsTheCardOfItsMainProject) {
  // The record says "cli", but the row must read "gui": this command sets the origin itself.
  const json run{{"projectPath", "/dados/worktrees/loja-1"}, {"runId", "r-1"}, {"input", "PHASES.md"}, {"engine", "codex"},
                 {"origin", "cli"}};
  const std::int64_t run_id = harness.call("history_record_run", {{"record", run}}).json().get<std::int64_t>();
  EXPECT_EQ(column("runs", run_id, "card_id||'|'||origin||'|'||status||'|'||owner"),
            "c-loja|gui|running|" + normalise_owner("ana"));

  // No engine is sent, so the stored row must fall back to claude.
  const json session{{"projectPath", "/dados/worktrees/loja-1"}, {"command", "chat"}, {"startedAt", 5}};
  const std::int64_t session_id = harness.call("history_record_session", {{"record", session}}).json().get<std::int64_t>();
  EXPECT_EQ(column("sessions", session_id, "card_id||'|'||engine||'|'||started_at"), "c-loja|claude|5");

  // Sending the record again with its id updates that row instead of adding one: the same id comes
  // back and ended_at becomes 9.
  json result = session;
  result["id"] = session_id;
  result["endedAt"] = 9;
  EXPECT_EQ(harness.call("history_record_session", {{"record", result}}).json(), session_id);
  EXPECT_EQ(column("sessions", session_id, "ended_at"), "9");
}

TEST_F(HistoryCommands, RecordsThatDoNotDecodeOrCannotResolveTheirCardStoreNothing) {
  struct Case {
    const char* title;
    const char* command;
    json record;
    std::string error_start;
  };
  // An engine that is present but null is refused, although the test above leaves the engine out
  // of a session and succeeds.
  const Case cases[] = {
      {"run without runId", "history_record_run", {{"projectPath", "/loja"}, {"input", "x"}, {"engine", "claude"}},
       "invalid args `record`"},
      {"session with a null engine", "history_record_session", {{"projectPath", "/loja"}, {"command", "chat"}, {"engine", nullptr}},
       "invalid args `record`"},
      {"run with a fractional start", "history_record_run",
       {{"projectPath", "/loja"}, {"runId", "r"}, {"input", "x"}, {"engine", "claude"}, {"startedAt", 1.5}},
       "invalid args `record`"},
  };
  for (const Case& c : cases) {
    const std::string error = harness.call(c.command, {{"record", c.record}}).error();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the rest of the message is left open.
    EXPECT_EQ(error.rfind(c.error_start, 0), 0u) << c.title << ": " << error;
  }
  // Without the table the card's project cannot be resolved. The call must then fail, even for the
  // main folder /loja, rather than record a row without its card.
  db.exec("DROP TABLE worktrees");
  const json run{{"projectPath", "/loja"}, {"runId", "r"}, {"input", "x"}, {"engine", "claude"}};
  EXPECT_EQ(harness.call("history_record_run", {{"record", run}}).error().rfind("worktrees find_by_path: ", 0), 0u);
  const json session{{"projectPath", "/loja"}, {"command", "chat"}};
  EXPECT_EQ(harness.call("history_record_session", {{"record", session}}).error().rfind("worktrees find_by_path: ", 0), 0u);
  // One sum covers both tables, so a row left behind by any of the five refused calls shows up
  // here.
  EXPECT_EQ(db.one("SELECT (SELECT count(*) FROM runs) + (SELECT count(*) FROM sessions)"), "0");
}

}  // namespace
}  // namespace korvane
