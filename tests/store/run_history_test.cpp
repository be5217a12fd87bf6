/*
 * Covers storing runs with record_run and changing them with the history_update_run command, then
 * reads the resulting columns over a raw connection. Recording calls the function directly so that
 * the tests can pass their own worktree lookup, while updates go through the harness and so
 * exercise the parsing of JSON arguments too. Both work on one temporary store whose identity is
 * fixed to ana. Expected rows are written as column values joined by a bar.
 */
#include <gtest/gtest.h>

#include "commands/all_commands.h"
#include "store/prefs.h"
#include "store/row_owner.h"
#include "store/run_history.h"
#include "support/command_harness.h"
#include "support/raw_database.h"
#include "support/temp_store.h"

namespace korvane {
namespace {

using nlohmann::json;
using testing::RawDatabase;

// Worktree folders of the tests and their main projects.
Result<std::optional<std::string>> fake_worktrees(Store&, const std::string& path) {
  // The lookup has three outcomes: a failure, the main project of a worktree, and an empty
  // optional for a path that is no worktree, which is not an error.
  if (path == "/wt/broken") return Failure{"worktrees find_by_path: disk I/O error"};
  if (path == "/wt/loja-1") return std::optional<std::string>("/loja");
  return std::optional<std::string>();
}

class RunHistory : public ::testing::Test {
 protected:
  RunHistory() {
    temp.store().set_identity_provider([] { return std::optional<std::string>("ana"); });
    harness.add_state(temp.shared());
  }

  RunRecord run(const std::string& project = "/loja") {
    RunRecord r;
    r.project_path = project;
    r.run_id = "r-1";
    r.input = ".spec/features/a/PHASES.md";
    r.engine = "claude";
    r.started_at = 1000;
    return r;
  }
  std::int64_t recorded(const RunRecord& r) {
    auto id = record_run(temp.store(), r, fake_worktrees);
    EXPECT_TRUE(id) << id.error();
    // A failed recording is already reported above; returning -1, an id that no recorded row has,
    // avoids reading the value of a failed result.
    return id ? *id : -1;
  }
  // The columns text goes straight into the SQL, so it can be an expression. Joining with || gives
  // NULL as soon as one part is NULL, so a column that may be NULL needs coalesce.
  std::string row(std::int64_t id, const std::string& columns) {
    return db.one("SELECT " + columns + " FROM runs WHERE id = " + std::to_string(id));
  }
  testing::Answer update(std::int64_t id, const char* update_json) {
    return harness.call("history_update_run", {{"id", id}, {"update", json::parse(update_json)}});
  }
  // Gives each phase as num|title|status|attempt|model|effort, ordered by number and separated by
  // semicolons. A run without phases reads as NULL, because group_concat over no rows is NULL.
  std::string phases(std::int64_t id) {
    return db.one("SELECT group_concat(p, ';') FROM (SELECT num || '|' || title || '|' || status || '|' || attempt || '|' || "
                  "coalesce(model, 'NULL') || '|' || coalesce(effort, 'NULL') AS p FROM run_phases WHERE run_row_id = " +
                  std::to_string(id) + " ORDER BY num)");
  }

  // Members are built in this order, and both the raw connection and the harness setup need the
  // temporary store to exist first.
  testing::TempStore temp;
  RawDatabase db{temp.store().file()};
  testing::CommandHarness harness{store_commands()};
};

TEST_F(RunHistory, ARecordedRunIsRunningFromTheGuiWithItsOwnerAndDefaults) {
  RunRecord r = run();
  // The origin given here is not kept: the row must say gui. The empty engine is stored as it is,
  // and the missing start is replaced by the current time.
  r.origin = "cli";
  r.engine = "";
  r.started_at.reset();
  const std::int64_t id = recorded(r);
  EXPECT_EQ(row(id, "status || '|' || origin || '|' || options_json || '|' || engine || '|' || owner"),
            "running|gui|{}||" + normalise_owner("ana"));
  EXPECT_GT(std::stoll(row(id, "started_at")), 1700000000);
  EXPECT_EQ(row(id, "card_id IS NULL"), "1");
}

TEST_F(RunHistory, TheCardIdIsTheGivenOneOrTheProjectsActiveCard) {
  // The active card is stored per project path, in a pref whose key ends with that path.
  ASSERT_TRUE(write_pref(temp.store(), "trello.activeCard:/loja", json{{"cardId", "c-loja"}, {"name", "x"}}));
  ASSERT_TRUE(write_pref(temp.store(), "trello.activeCard:/blank", json{{"cardId", "  "}}));
  ASSERT_TRUE(write_pref(temp.store(), "trello.activeCard:/number", json{{"cardId", 7}}));
  struct Case {
    const char* title;
    std::string project;
    std::optional<std::string> given;
    std::string expected;  // "NULL" for none
  };
  // A given id wins once trimmed, and a blank one counts as not given. For /wt/loja-1 the lookup
  // returns /loja, so the card comes from the pref of /loja and is c-loja. A card id that is blank
  // or a number such as 7 gives no card and does not fail the recording.
  const Case cases[] = {
      {"given id trimmed", "/loja", std::string("  c-given \t"), "c-given"},
      {"blank given id looks the card up", "/loja", std::string("   "), "c-loja"},
      {"no given id", "/loja", std::nullopt, "c-loja"},
      {"worktree takes its main project's card", "/wt/loja-1", std::nullopt, "c-loja"},
      {"blank card id", "/blank", std::nullopt, "NULL"},
      {"card id not text", "/number", std::nullopt, "NULL"},
      {"no active card", "/other", std::nullopt, "NULL"},
  };
  for (const Case& c : cases) {
    RunRecord r = run(c.project);
    r.card_id = c.given;
    EXPECT_EQ(row(recorded(r), "coalesce(card_id, 'NULL')"), c.expected) << c.title;
  }
}

TEST_F(RunHistory, CardLookupFailuresFailTheRecordingAndStoreNothing) {
  // The broken text is inserted with raw SQL because write_pref is given a json value, which could
  // not carry malformed JSON.
  db.exec("INSERT INTO prefs VALUES ('trello.activeCard:/loja', '{oops')");
  auto broken_pref = record_run(temp.store(), run("/loja"), fake_worktrees);
  ASSERT_FALSE(broken_pref);
  // Only the start of the message is compared, since the text after the colon describes the parse
  // error itself.
  EXPECT_EQ(broken_pref.error().rfind("pref `trello.activeCard:/loja` não é JSON válido: ", 0), 0u) << broken_pref.error();
  auto broken_lookup = record_run(temp.store(), run("/wt/broken"), fake_worktrees);
  ASSERT_FALSE(broken_lookup);
  EXPECT_EQ(broken_lookup.error(), "worktrees find_by_path: disk I/O error");
  EXPECT_EQ(db.one("SELECT count(*) FROM runs"), "0");
}

TEST_F(RunHistory, AnUpdateKeepsWhatItLeavesOutAndRefusesBadValuesBeforeTouchingAnything) {
  const std::int64_t id = recorded(run());
  ASSERT_TRUE(update(id, R"({"status":"finished","endedAt":2000,"tokensIn":5,"costUsd":1.25,
                             "phases":[{"num":1,"status":"done","model":"m"}]})").ok());
  // tokens_out was never sent and reads 0, and the model m comes from the phase, since the update
  // has no model of its own.
  const std::string before = row(id, "status||'|'||ended_at||'|'||tokens_in||'|'||tokens_out||'|'||cost_usd||'|'||model");
  EXPECT_EQ(before, "finished|2000|5|0|1.25|m");

  struct Case {
    const char* title;
    const char* update;
    std::string error;
  };
  // In the last case the run status and the first phase are valid and only the second phase is
  // wrong. The whole update must therefore be checked before the first write, or the row would
  // already say failed.
  const Case refused[] = {
      {"english spelling", R"({"status":"cancelled"})",
       "status de run inválido: `cancelled` (esperado um de running, finished, failed, cancelado)"},
      {"phase status", R"({"phases":[{"num":1,"status":"ok"}]})",
       "status de fase inválido: `ok` (esperado um de pending, running, done, failed, skipped)"},
      {"missing phase status", R"({"phases":[{"num":1}]})",
       "status de fase inválido: `` (esperado um de pending, running, done, failed, skipped)"},
      {"second phase attempt", R"({"status":"failed","phases":[{"num":1,"status":"done"},{"num":2,"status":"failed","attempt":-1}]})",
       "tentativa de fase inválida: -1 (esperado ≥ 0)"},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(update(id, c.update).error(), c.error) << c.title;
    EXPECT_EQ(row(id, "status||'|'||ended_at||'|'||tokens_in||'|'||tokens_out||'|'||cost_usd||'|'||model"), before) << c.title;
    EXPECT_EQ(phases(id), "1||done|0|m|NULL") << c.title;
  }
  EXPECT_TRUE(update(id, R"({"status":"cancelado"})").ok());
  // A fractional phase number is refused while the arguments are parsed, so the error names the
  // argument and not a run or phase value.
  EXPECT_EQ(update(id, R"({"phases":[{"num":1.5,"status":"done"}]})").error().find("invalid args `update`"), 0u);
}

TEST_F(RunHistory, AnUnknownRunFailsEvenWithoutKeys) {
  // An update without keys has no column to change, so the missing run must be detected separately
  // from any change to its values.
  EXPECT_EQ(update(999, "{}").error(), "run 999 não existe no histórico");
  EXPECT_EQ(update(999, R"({"phases":[]})").error(), "run 999 não existe no histórico");
}

TEST_F(RunHistory, PhasesAreReplacedAndTheModelFollowsThem) {
  const std::int64_t id = recorded(run());
  struct Case {
    const char* title;
    const char* update;
    std::string phases;
    std::string model;
  };
  // The cases run in sequence on one row, so each starts from what the previous one left. In the
  // first, A is used by phases 2 and 3 and B by phases 1 and 4; the tie goes to B because phase 1
  // is the lowest. Blank phase models and efforts become NULL, but other text keeps its spaces,
  // and a model sent for the run itself is stored even when blank. Leaving phases out keeps them,
  // while an empty list deletes them and clears the model.
  const Case cases[] = {
      {"most frequent, ties to the lowest phase number",
       R"({"phases":[{"num":3,"status":"done","model":"A"},{"num":2,"status":"done","model":"A"},
                     {"num":1,"status":"done","model":"B","effort":" high "},{"num":4,"status":"pending","model":"B","effort":" "}]})",
       "1||done|0|B| high ;2||done|0|A|NULL;3||done|0|A|NULL;4||pending|0|B|NULL", "B"},
      {"the same number twice keeps the later", R"({"phases":[{"num":1,"title":"a","status":"done"},{"num":1,"title":"b","status":"failed","attempt":2}]})",
       "1|b|failed|2|NULL|NULL", "NULL"},
      {"blank models give no model", R"({"phases":[{"num":1,"status":"done","model":"  "}]})", "1||done|0|NULL|NULL", "NULL"},
      {"the update's model wins verbatim", R"({"model":"X","phases":[{"num":1,"status":"done","model":"Y"}]})",
       "1||done|0|Y|NULL", "X"},
      {"a model without phases keeps the phases", R"({"model":" "})", "1||done|0|Y|NULL", " "},
      {"no model nor phases keeps the model", R"({"status":"finished"})", "1||done|0|Y|NULL", " "},
      {"an empty list deletes the phases and the model", R"({"phases":[]})", "NULL", "NULL"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(update(id, c.update).ok()) << c.title;
    EXPECT_EQ(phases(id), c.phases) << c.title;
    EXPECT_EQ(row(id, "coalesce(model, 'NULL')"), c.model) << c.title;
  }
}

}  // namespace
}  // namespace korvane
