/*
 * Checks the metrics_dataset command, which answers runs, sessions, phases and projects for one
 * owner and period, with worktree folders counted under their main project. The fixture fills the
 * tables directly and sends queries through the command harness, while the damage test builds a
 * separate store for each case. The last test skips the command and runs its SQL statements beside
 * plainly written equivalents on the same database, comparing rows over many filter combinations.
 * A change to a statement's columns, order or parameter numbers must therefore be made in its
 * plain form too.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <set>

#include "commands/all_commands.h"
#include "store/metrics_dataset.h"
#include "store/row_owner.h"
#include "support/command_harness.h"
#include "support/raw_database.h"
#include "support/temp_store.h"

namespace korvane {
namespace {

using nlohmann::json;
using testing::Answer;

// Two owners; /p has a worktree folder /wt/p-1; ana worked in /p, its worktree, /q and, long
// ago, /old; bia only in /p and /z.
class MetricsDataset : public ::testing::Test {
 protected:
  // The rows sit on the edges the tests probe. Run 5 starts at 99, one second before the period
  // most tests use, but ends inside it. Run 2 and session 2 lie in the worktree folder. The phases
  // of run 1 are inserted as 2 then 1, so only an explicit sort returns them in order.
  MetricsDataset() {
    temp.store().set_identity_provider([] { return std::optional<std::string>("ana"); });
    harness.add_state(temp.shared());
    const std::string ana = "'" + normalise_owner("ana") + "'", bia = "'" + normalise_owner("bia") + "'";
    db.exec(
        "INSERT INTO worktrees VALUES ('w1', '/p', '/wt/p-1', 'korvane/w1', 'main', 'abc', 'run', NULL, NULL, 'ativa', NULL, 1, NULL);"
        "INSERT INTO runs (id, project_path, run_id, input, engine, model, card_id, started_at, ended_at, status, "
        "tokens_in, tokens_out, tokens_cache_read, tokens_cache_create, cost_usd, owner) VALUES "
        "(1, '/p', 'r1', 'i', 'claude', 'sonnet', 'c1', 100, 130, 'finished', 10, 20, 3, 4, 2, " + ana + "),"
        "(2, '/wt/p-1', 'r2', 'i', 'codex', NULL, NULL, 150, NULL, 'running', 0, 0, 0, 0, 0.25, " + ana + "),"
        "(3, '/q', 'r3', 'i', 'claude', 'opus', NULL, 200, 260, 'failed', 1, 1, 0, 0, 0, " + ana + "),"
        "(4, '/p', 'r4', 'i', 'claude', 'sonnet', NULL, 120, NULL, 'failed', 0, 0, 0, 0, 9, " + bia + "),"
        "(5, '/p', 'r5', 'i', 'claude', 'sonnet', NULL, 99, 150, 'finished', 0, 0, 0, 0, 1, " + ana + "),"
        "(6, '/old', 'r6', 'i', 'claude', NULL, NULL, 10, 20, 'cancelado', 0, 0, 0, 0, 0, " + ana + ");"
        "INSERT INTO sessions (id, project_path, command, engine, model, card_id, started_at, ended_at, tokens_json, cost_usd, owner) VALUES "
        "(1, '/p', 'chat', 'claude', 'sonnet', NULL, 100, NULL, 'not json', NULL, " + ana + "),"
        "(2, '/wt/p-1', 'planning', 'codex', NULL, 'c1', 160, 170, '{\"in\":3}', 0.5, " + ana + "),"
        "(3, '/z', 'init', 'claude', NULL, NULL, 150, NULL, '{}', 1, " + bia + ");"
        "INSERT INTO run_phases (run_row_id, num, title, status, attempt, model, effort) VALUES "
        "(1, 2, 'Testes', 'failed', 1, NULL, NULL), (1, 1, 'Plano', 'done', 0, 'sonnet', 'high'),"
        "(5, 1, 'Antes', 'done', 0, NULL, NULL);");
  }

  Answer query(json q) { return harness.call("metrics_dataset", {{"query", std::move(q)}}); }
  static std::vector<std::int64_t> ids(const json& rows) {
    std::vector<std::int64_t> out;
    for (const auto& row : rows) out.push_back(row["id"].get<std::int64_t>());
    return out;
  }

  // db and harness are built from temp, so temp has to stay declared first.
  testing::TempStore temp;
  testing::RawDatabase db{temp.store().file()};
  testing::CommandHarness harness{metrics_commands()};
};

TEST_F(MetricsDataset, AnswersThePeriodsRowsUnderTheirMainProjectWithKeysInOrder) {
  // Both bounds are inclusive and apply to the start: run 1 at 100 and run 3 at 200 are in, while
  // run 5 at 99 is out although it ends at 150.
  const Answer answer = query({{"from", 100}, {"to", 200}});
  ASSERT_TRUE(answer.ok()) << answer.data;
  // Comparing the whole text fixes key order and number form as well as values. Rows from /wt/p-1
  // appear as /p, the unreadable tokens of session 1 become {}, and its NULL cost stays null
  // instead of turning into 0. /old is listed although its only run, at 10, lies outside the
  // period.
  EXPECT_EQ(answer.data,
            R"({"runs":[)"
            R"({"id":1,"project":"/p","runId":"r1","engine":"claude","model":"sonnet","cardId":"c1","startedAt":100,)"
            R"("endedAt":130,"status":"finished","tokensIn":10,"tokensOut":20,"tokensCacheRead":3,"tokensCacheCreate":4,"costUsd":2.0},)"
            R"({"id":2,"project":"/p","runId":"r2","engine":"codex","model":null,"cardId":null,"startedAt":150,)"
            R"("endedAt":null,"status":"running","tokensIn":0,"tokensOut":0,"tokensCacheRead":0,"tokensCacheCreate":0,"costUsd":0.25},)"
            R"({"id":3,"project":"/q","runId":"r3","engine":"claude","model":"opus","cardId":null,"startedAt":200,)"
            R"("endedAt":260,"status":"failed","tokensIn":1,"tokensOut":1,"tokensCacheRead":0,"tokensCacheCreate":0,"costUsd":0.0}],)"
            R"("sessions":[)"
            R"({"id":1,"project":"/p","command":"chat","engine":"claude","model":"sonnet","cardId":null,"startedAt":100,)"
            R"("endedAt":null,"tokens":{},"costUsd":null},)"
            R"({"id":2,"project":"/p","command":"planning","engine":"codex","model":null,"cardId":"c1","startedAt":160,)"
            R"("endedAt":170,"tokens":{"in":3},"costUsd":0.5}],)"
            R"("phases":[)"
            R"({"runRowId":1,"num":1,"title":"Plano","status":"done","attempt":0,"model":"sonnet","effort":"high"},)"
            R"({"runRowId":1,"num":2,"title":"Testes","status":"failed","attempt":1,"model":null,"effort":null}],)"
            R"("projects":["/old","/p","/q"]})");
}

TEST_F(MetricsDataset, FiltersAreTrimmedAndBlankOnesDoNotRestrict) {
  struct Case {
    const char* title;
    json query;
    std::vector<std::int64_t> runs, sessions;
  };
  // Rows come back oldest first, so with no filter the runs start at 10, 99, 100, 150 and 200,
  // giving 6, 5, 1, 2, 3. Filtering by " /p " finds run 2 through its worktree, but filtering by
  // the worktree folder itself finds nothing, since its rows count under /p. The model filter
  // drops run 2, whose model is NULL. The period 150 to 150 keeps run 2 and leaves out bia's
  // session 3, which starts in the same second.
  const std::vector<Case> cases = {
      {"no filter", {{"from", 0}, {"to", 1000}}, {6, 5, 1, 2, 3}, {1, 2}},
      {"blank filters", {{"from", 0}, {"to", 1000}, {"project", " \t"}, {"engine", ""}, {"model", nullptr}}, {6, 5, 1, 2, 3}, {1, 2}},
      {"main project with its worktree", {{"from", 100}, {"to", 1000}, {"project", " /p "}}, {1, 2}, {1, 2}},
      {"a worktree folder is not a project", {{"from", 0}, {"to", 1000}, {"project", "/wt/p-1"}}, {}, {}},
      {"engine", {{"from", 0}, {"to", 1000}, {"engine", "codex"}}, {2}, {2}},
      {"model leaves out rows without one", {{"from", 100}, {"to", 1000}, {"model", "sonnet"}}, {1}, {1}},
      {"one-second period", {{"from", 150}, {"to", 150}}, {2}, {}},
      {"an empty period still lists the projects", {{"from", 5000}, {"to", 6000}}, {}, {}},
  };
  for (const Case& c : cases) {
    const Answer answer = query(c.query);
    ASSERT_TRUE(answer.ok()) << c.title << ": " << answer.data;
    const json dataset = answer.json();
    EXPECT_EQ(ids(dataset["runs"]), c.runs) << c.title;
    EXPECT_EQ(ids(dataset["sessions"]), c.sessions) << c.title;
    // Phases must follow the run filter: a phase of a run that was filtered out is an error. Run 5
    // has a phase, so a period from 100 would expose one that leaked.
    std::set<std::int64_t> phase_runs;
    for (const auto& phase : dataset["phases"]) phase_runs.insert(phase["runRowId"].get<std::int64_t>());
    for (std::int64_t run : phase_runs)
      EXPECT_NE(std::find(c.runs.begin(), c.runs.end(), run), c.runs.end()) << c.title << ": phase of run " << run;
    // The project list ignores the period and the filters, and holds neither bia's /z nor the
    // worktree folder.
    EXPECT_EQ(dataset["projects"], json({"/old", "/p", "/q"})) << c.title;
  }
}

// The period is checked before the owner is looked up, so the reversed one gives the same error
// with no owner, where a valid one gives four empty arrays.
TEST_F(MetricsDataset, AReversedPeriodFailsWithOrWithoutAnOwnerAndNoOwnerGivesEmptyArrays) {
  const std::string reversed = "invalid_range: período inválido (início 10 depois do fim -5)";
  EXPECT_EQ(query({{"from", 10}, {"to", -5}}).error(), reversed);
  temp.store().set_identity_provider([] { return std::optional<std::string>(); });
  db.exec("DELETE FROM app_state");
  EXPECT_EQ(query({{"from", 10}, {"to", -5}}).error(), reversed);
  EXPECT_EQ(query({{"from", 0}, {"to", 1000}}).data, R"({"runs":[],"sessions":[],"phases":[],"projects":[]})");
}

TEST_F(MetricsDataset, TheQueryIsDecodedStrictly) {
  // The arguments are sent as text because a json value could not carry the repeated "to" key.
  // 9223372036854775808 is one more than the largest signed 64-bit integer.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"query":{"from":1.5,"to":2}})", "floating point `1.5`"},
      {R"({"query":{"from":0,"to":9223372036854775808}})", "9223372036854775808"},
      {R"({"query":{"from":0}})", "missing field `to`"},
      {R"({"query":{"from":0,"to":1,"to":2}})", "to"},
      {R"({"query":null})", "null"},
  };
  for (const auto& [args, part] : cases) {
    const Answer answer = harness.call_text("metrics_dataset", args);
    ASSERT_FALSE(answer.ok()) << args;
    EXPECT_NE(answer.error().find(part), std::string::npos) << args << " -> " << answer.error();
  }
}

TEST(MetricsDatasetDamage, ADamagedStoreFailsWithoutAPartialAnswer) {
  // In the first two cases the runs table is still readable, yet the whole call must fail instead
  // of answering with the parts that work. In the third, SQLite's flexible typing lets text sit in
  // a numeric column, and the reader must refuse it rather than take it as 0.
  const std::pair<const char*, const char*> cases[] = {
      {"DROP TABLE run_phases", "no such table: run_phases"},
      {"DROP TABLE sessions", "no such table: sessions"},
      {"UPDATE runs SET tokens_in = 'muitos' WHERE id = 3", "tipo inesperado"},
  };
  for (const auto& [damage, part] : cases) {
    // A fresh store for each case, since the damage is permanent and would carry over into the
    // next one.
    testing::TempStore other;
    other.store().set_identity_provider([] { return std::optional<std::string>("ana"); });
    testing::RawDatabase raw{other.store().file()};
    const std::string ana = "'" + normalise_owner("ana") + "'";
    raw.exec("INSERT INTO runs (id, project_path, run_id, input, engine, started_at, status, tokens_in, owner) VALUES "
             "(3, '/q', 'r3', 'i', 'claude', 200, 'failed', 0, " + ana + ");"
             "INSERT INTO sessions (id, project_path, command, started_at, owner) VALUES (2, '/q', 'chat', 200, " + ana + ");");
    raw.exec(damage);
    testing::CommandHarness own{metrics_commands()};
    own.add_state(other.shared());
    const Answer answer = own.call("metrics_dataset", {{"query", {{"from", 0}, {"to", 1000}}}});
    ASSERT_FALSE(answer.ok()) << damage << ": " << answer.data;
    EXPECT_NE(answer.error().find(part), std::string::npos) << damage << ": " << answer.error();
  }
}

// The statements in their plain form, with the owner compared as `?6 IS NULL OR t.owner = ?6`;
// ours compare it with `=` so that the owner index serves the period. Both must give the same
// rows for every filter.
std::string plain_filtered(const std::string& head, const std::string& tail) {
  // The head must name its main table t, because the join and the conditions refer to that alias.
  // Parameters 1 to 6 are from, to, project, engine, model and owner; a NULL in 3 to 6 switches
  // that condition off. The tail follows the last condition directly, so it can close a
  // parenthesis that the head opened.
  return head +
         " LEFT JOIN worktrees w ON w.path = t.project_path WHERE t.started_at BETWEEN ?1 AND ?2 "
         "AND (?3 IS NULL OR (t.project_path IN (SELECT ?3 UNION ALL SELECT path FROM worktrees WHERE project_path = ?3) "
         "AND COALESCE(w.project_path, t.project_path) = ?3)) AND (?4 IS NULL OR t.engine = ?4) "
         "AND (?5 IS NULL OR t.model = ?5) AND (?6 IS NULL OR t.owner = ?6)" + tail;
}

// Runs a statement and flattens each row into one string, so that two result sets can be compared,
// order included. Parameters must not be empty strings: the digit test holds for an empty range,
// and std::stoll would then throw.
std::vector<std::string> rows_of(sqlite3* db, const std::string& sql, const std::vector<std::optional<std::string>>& params) {
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  // SQLite reports the highest parameter number, so a ?3 used several times counts once. Both
  // forms of a statement must therefore number up to the same last parameter.
  EXPECT_EQ(sqlite3_bind_parameter_count(stmt), static_cast<int>(params.size())) << sql;
  for (std::size_t i = 0; i < params.size(); ++i) {
    // SQLite numbers parameters from 1, the vector from 0. Values made only of digits are bound as
    // integers, so "150" is compared with started_at as a number.
    if (!params[i]) sqlite3_bind_null(stmt, static_cast<int>(i + 1));
    else if (std::all_of(params[i]->begin(), params[i]->end(), [](char c) { return c >= '0' && c <= '9'; }))
      sqlite3_bind_int64(stmt, static_cast<int>(i + 1), std::stoll(*params[i]));
    else sqlite3_bind_text(stmt, static_cast<int>(i + 1), params[i]->c_str(), -1, SQLITE_TRANSIENT);
  }
  std::vector<std::string> rows;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::string row;
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      const auto* text = sqlite3_column_text(stmt, c);
      // The bar after every column keeps neighbours apart: "1" and "23" give "1|23|", not the same
      // text as "12" and "3".
      row += (text ? reinterpret_cast<const char*>(text) : "NULL") + std::string("|");
    }
    rows.push_back(row);
  }
  sqlite3_finalize(stmt);
  return rows;
}

TEST_F(MetricsDataset, StatementsGiveThePlainFormsRowsForEveryFilter) {
  // Each pair holds the command's own statement, then its plain form with the same columns in the
  // same order. For phases, the run query becomes a subquery that is opened in the head and closed
  // in the tail.
  const std::pair<std::string, std::string> statements[] = {
      {metrics_runs_sql(),
       plain_filtered("SELECT t.id, COALESCE(w.project_path, t.project_path), t.run_id, t.engine, t.model, t.card_id, "
                      "t.started_at, t.ended_at, t.status, t.tokens_in, t.tokens_out, t.tokens_cache_read, "
                      "t.tokens_cache_create, t.cost_usd FROM runs t",
                      " ORDER BY t.started_at, t.id")},
      {metrics_sessions_sql(),
       plain_filtered("SELECT t.id, COALESCE(w.project_path, t.project_path), t.command, t.engine, t.model, t.card_id, "
                      "t.started_at, t.ended_at, t.tokens_json, t.cost_usd FROM sessions t",
                      " ORDER BY t.started_at, t.id")},
      {metrics_phases_sql(),
       plain_filtered("SELECT run_row_id, num, title, status, attempt, model, effort FROM run_phases "
                      "WHERE run_row_id IN (SELECT t.id FROM runs t",
                      ") ORDER BY run_row_id, num")},
  };
  const std::string ana = normalise_owner("ana");
  std::size_t compared_rows = 0;
  using Opt = std::optional<std::string>;
  // With three starts, two ends, three projects, two engines and two models, each statement runs
  // under 72 filters. /wt/p-1 is included because a worktree folder must match nothing in both
  // forms.
  const std::vector<Opt> projects = {Opt(), Opt("/p"), Opt("/wt/p-1")}, engines = {Opt(), Opt("claude")},
                         models = {Opt(), Opt("sonnet")};
  for (const auto& [ours, plain] : statements)
    for (const char* from : {"0", "100", "150"})
      for (const char* to : {"150", "1000"})
        for (const Opt& project : projects)
          for (const Opt& engine : engines)
            for (const Opt& model : models) {
              // The owner is always bound here. With NULL the forms would part: the plain one
              // would accept every owner, while an equality with NULL matches no row.
              const std::vector<std::optional<std::string>> params = {from, to, project, engine, model, ana};
              const auto expected = rows_of(db.handle(), plain, params);
              EXPECT_EQ(rows_of(db.handle(), ours, params), expected) << ours;
              compared_rows += expected.size();
            }
  // Guards against a comparison that passes only because both sides were empty for every filter.
  EXPECT_GT(compared_rows, 0u);
  // This statement takes a single parameter, the owner. UNION merges the folders of runs and
  // sessions, and DISTINCT is still needed afterwards because /p and /wt/p-1 both map to /p.
  const std::string plain_projects =
      "SELECT DISTINCT COALESCE(w.project_path, t.project_path) AS p FROM (SELECT project_path FROM runs WHERE ?1 IS NULL "
      "OR owner = ?1 UNION SELECT project_path FROM sessions WHERE ?1 IS NULL OR owner = ?1) t "
      "LEFT JOIN worktrees w ON w.path = t.project_path ORDER BY p";
  for (const std::string& owner : {ana, normalise_owner("bia")})
    EXPECT_EQ(rows_of(db.handle(), metrics_projects_sql(), {owner}), rows_of(db.handle(), plain_projects, {owner}));
}

}  // namespace
}  // namespace korvane
