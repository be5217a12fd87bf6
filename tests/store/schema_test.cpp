/*
 * Verifies that open_store creates the database, brings older ones up to the current schema and
 * leaves a current one untouched. Each migration case loads an SQL fixture into a fresh directory,
 * opens the store on it, and compares the schema dump with one golden text file and the surviving
 * rows with literal values. A raw connection does the checking, so results do not depend on the
 * store's own queries. The last tests cover contention: an opening that has to wait, and the rule
 * that decides whether a failed attempt is repeated.
 */
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "store/open_store.h"
#include "support/raw_database.h"
#include "support/temp_env.h"

namespace korvane {
namespace {

using testing::RawDatabase;
using testing::TempEnv;

// A file that cannot be opened gives an empty string and no error, so a wrong golden path shows up
// as a schema mismatch.
std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string golden_schema() { return read_file(KORVANE_SOURCE_DIR "/tests/store/golden_schema.txt"); }

std::filesystem::path database_in(const TempEnv& env) { return env.data_dir() / kDatabaseFileName; }

// Must run before open_store, which then finds an existing database. The connection is local, so
// it is gone before the caller opens the store.
void load_fixture(const TempEnv& env, const std::string& name) {
  RawDatabase db(database_in(env));
  db.exec(read_file(std::filesystem::path(KORVANE_SOURCE_DIR "/tests/store/fixtures") / (name + ".sql")));
}

TEST(StoreSchema, FreshDataDirectoryGetsTheWholeSchemaInWalAtVersionFive) {
  TempEnv env;
  // With the data directory removed, two levels are missing, so open_store has to create the
  // parent as well as "nested".
  std::filesystem::remove_all(env.data_dir());
  auto store = open_store(env.data_dir() / "nested");
  ASSERT_TRUE(store) << store.error();

  RawDatabase db(env.data_dir() / "nested" / kDatabaseFileName);
  EXPECT_EQ(db.schema_dump(), golden_schema());
  EXPECT_EQ(db.one("PRAGMA user_version"), "5");
  EXPECT_EQ(db.one("PRAGMA journal_mode"), "wal");
}

TEST(StoreSchema, AllowedValueListsAreEnforced) {
  TempEnv env;
  ASSERT_TRUE(open_store(env.data_dir()));
  RawDatabase db(database_in(env));
  struct Row {
    const char* title;
    const char* insert;
    bool accepted;
  };
  // Spelling decides here: a run accepts cancelado but not cancelled, and a worktree accepts ativa
  // but not ativo. A NULL origin passes although the value list is enforced. Refused rows leave
  // nothing behind, so the worktree id 'a' can be used again until the last row, which is accepted
  // and shows that the column count and the shared values are fine.
  const Row rows[] = {
      {"run status", "INSERT INTO runs (project_path, run_id, input, engine, started_at, status) VALUES ('p','r','i','e',1,'cancelled')", false},
      {"run origin", "INSERT INTO runs (project_path, run_id, input, engine, started_at, status, origin) VALUES ('p','r','i','e',1,'running','tui')", false},
      {"run null origin", "INSERT INTO runs (project_path, run_id, input, engine, started_at, status, origin) VALUES ('p','r','i','e',1,'cancelado',NULL)", true},
      {"phase status", "INSERT INTO run_phases (run_row_id, num, status) VALUES (1, 1, 'ok')", false},
      {"phase attempt", "INSERT INTO run_phases (run_row_id, num, status, attempt) VALUES (1, 1, 'done', -1)", false},
      {"worktree kind", "INSERT INTO worktrees VALUES ('a','p','/a','b','m','c','job',NULL,NULL,'ativa',NULL,1,NULL)", false},
      {"worktree command", "INSERT INTO worktrees VALUES ('a','p','/a','b','m','c','session','review',NULL,'ativa',NULL,1,NULL)", false},
      {"worktree status", "INSERT INTO worktrees VALUES ('a','p','/a','b','m','c','run',NULL,NULL,'ativo',NULL,1,NULL)", false},
      {"worktree outcome", "INSERT INTO worktrees VALUES ('a','p','/a','b','m','c','run',NULL,NULL,'orfa','erro',1,NULL)", false},
      {"worktree complete", "INSERT INTO worktrees VALUES ('a','p','/a','b','m','c','session','ai-context','x','integrada','cancelada',1,2)", true},
  };
  for (const Row& row : rows) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db.handle(), row.insert, nullptr, nullptr, &message);
    // SQLite allocates the message on failure and the caller must release it; on success it is
    // still null, which sqlite3_free accepts.
    sqlite3_free(message);
    EXPECT_EQ(rc == SQLITE_OK, row.accepted) << row.title;
  }
}

TEST(StoreSchema, OpeningAgainChangesNothing) {
  TempEnv env;
  ASSERT_TRUE(open_store(env.data_dir()));
  RawDatabase db(database_in(env));
  db.exec("INSERT INTO prefs VALUES ('k', '1')");
  const std::string before = db.schema_dump();
  // This value changes only through commits of other connections, so the insert above does not
  // affect it and a write by the second open_store does. It must be read again on this same
  // connection.
  const std::string changes_before = db.one("PRAGMA data_version");
  const std::string sql_before = db.one("SELECT group_concat(sql, ';') FROM sqlite_master");

  auto again = open_store(env.data_dir());
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(db.schema_dump(), before);
  EXPECT_EQ(db.one("SELECT group_concat(sql, ';') FROM sqlite_master"), sql_before);
  EXPECT_EQ(db.one("PRAGMA data_version"), changes_before) << "the second opening wrote to the database";
  EXPECT_EQ(db.one("SELECT value_json FROM prefs WHERE key = 'k'"), "1");
}

// The fixture is named without its .sql ending. A case with no kept rows checks only the schema
// and the version.
struct LegacyCase {
  const char* fixture;
  // Rows that must survive, as "SELECT ..." and the expected rows joined by '|' and ';'.
  std::vector<std::pair<const char*, const char*>> kept;
};

// Turns rows into one comparable text: {3, chat} and {7, planning} become "3|chat;7|planning", and
// no rows become an empty string.
std::string joined(const std::vector<std::vector<std::string>>& rows) {
  std::string out;
  for (const auto& row : rows) {
    if (!out.empty()) out += ";";
    for (std::size_t i = 0; i < row.size(); ++i) out += (i ? "|" : "") + row[i];
  }
  return out;
}

TEST(StoreSchema, EveryEarlierShapeMigratesToTheCurrentSchemaKeepingItsRows) {
  // The ids 3 and 7 must keep their gap, and a cost of 0.0 must stay 0.0 and not turn into NULL.
  // Queries that can return several rows sort by id so that the joined text has a fixed order.
  const LegacyCase cases[] = {
      {"empty", {}},
      {"v1_cost_required",
       {{"SELECT id, command, cost_usd, engine, owner FROM sessions ORDER BY id", "3|chat|0.25|claude|NULL;7|planning|0.0|claude|NULL"},
        {"SELECT id, status, cost_usd, origin FROM runs", "4|finished|1.5|NULL"},
        {"SELECT key, value_json FROM prefs", "notifications|true"},
        {"SELECT path, last_opened_at FROM projects", "/home/ana/loja|1700000000"}}},
      {"v1_cost_required_with_engine",
       {{"SELECT id, engine, tokens_json FROM sessions ORDER BY id", "3|codex|{\"in\":1};7|cursor|{}"}}},
      {"v3_runs_without_origin",
       {{"SELECT id, engine, origin FROM runs", "4|codex|NULL"}, {"SELECT id, cost_usd FROM sessions", "3|NULL"}}},
      {"v5_sessions_without_owner",
       {{"SELECT id, title, conversation_id, owner FROM sessions", "3|Carrinho|conv-0001|NULL"},
        {"SELECT id, status FROM worktrees", "w1|ativa"}}},
      {"v1_without_runs",
       {{"SELECT id, command FROM sessions", "5|chat"}, {"SELECT count(*) FROM runs", "0"}}},
  };
  for (const LegacyCase& c : cases) {
    // Adds the fixture name to every failure in this round, including those of the shared schema
    // checks.
    SCOPED_TRACE(c.fixture);
    TempEnv env;
    load_fixture(env, c.fixture);
    auto store = open_store(env.data_dir());
    ASSERT_TRUE(store) << store.error();
    RawDatabase db(database_in(env));
    EXPECT_EQ(db.schema_dump(), golden_schema());
    EXPECT_EQ(db.one("PRAGMA user_version"), "5");
    for (const auto& [query, expected] : c.kept) EXPECT_EQ(joined(db.rows(query)), expected) << query;
  }
}

TEST(StoreSchema, RebuiltSessionsNeverReuseADeletedId) {
  TempEnv env;
  load_fixture(env, "v1_cost_required");
  ASSERT_TRUE(open_store(env.data_dir()));
  RawDatabase db(database_in(env));
  // The fixture's highest session id is 7, yet the new row must get 10. That works only if the
  // rebuild carries over the AUTOINCREMENT counter, standing at 9, and does not restart it from
  // the rows that remain.
  db.exec("INSERT INTO sessions (project_path, command, started_at) VALUES ('/p', 'chat', 1)");
  EXPECT_EQ(db.one("SELECT max(id) FROM sessions"), "10");
}

TEST(StoreSchema, ADataDirectoryThatCannotBeCreatedEndsWithItsText) {
  TempEnv env;
  // A regular file stands where a parent directory is needed, so creating "data" below it cannot
  // succeed. The system's own error text follows the colon, hence the prefix comparison.
  std::ofstream(env.root() / "file") << "x";
  auto store = open_store(env.root() / "file" / "data");
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error().rfind("não foi possível criar " + (env.root() / "file" / "data").string() + ": ", 0), 0u)
      << store.error();
}

TEST(StoreSchema, OpeningWaitsForAnotherConnectionHoldingTheDatabase) {
  TempEnv env;
  load_fixture(env, "v3_runs_without_origin");
  RawDatabase other(database_in(env));
  // The lock is taken before the thread starts and before the store is opened, so the opening is
  // sure to meet it.
  other.exec("BEGIN EXCLUSIVE");
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other.exec("COMMIT");
  });
  auto store = open_store(env.data_dir());
  // Joining comes before the assertion because a failed ASSERT returns from the test, and
  // destroying a thread that is still joinable ends the whole process.
  release.join();
  ASSERT_TRUE(store) << store.error();
  RawDatabase db(database_in(env));
  EXPECT_EQ(db.schema_dump(), golden_schema());
}

TEST(StoreSchema, RetryRuleRepeatsOnlyContentionUntilTheDeadline) {
  struct Case {
    const char* title;
    std::vector<const char*> failures;  // the texts of the attempts before one that succeeds
    bool deadline_passed;
    int expected_attempts;
    bool expected_ok;
  };
  const Case cases[] = {
      {"locked twice, then through", {"database is locked", "pragma journal_mode: database is locked"}, false, 3, true},
      {"column added meanwhile", {"runs.origin: duplicate column name: origin"}, false, 2, true},
      {"other failure is final", {"schema v1: disk I/O error", "never reached"}, false, 1, false},
      {"deadline passed", {"database is locked", "database is locked"}, true, 1, false},
  };
  for (const Case& c : cases) {
    int attempts = 0;
    // One second in the past makes the deadline expire before the first attempt; sixty seconds
    // ahead is enough for time not to decide the other cases.
    const auto deadline = std::chrono::steady_clock::now() + (c.deadline_passed ? -std::chrono::seconds(1) : std::chrono::seconds(60));
    auto outcome = retry_while_contended(deadline, [&]() -> Result<> {
      // Attempts count from 0, so with two failure texts attempts 0 and 1 fail and the third
      // succeeds, giving 3.
      const int index = attempts++;
      if (index < static_cast<int>(c.failures.size())) return Failure{c.failures[index]};
      return {};
    });
    EXPECT_EQ(attempts, c.expected_attempts) << c.title;
    EXPECT_EQ(outcome.ok(), c.expected_ok) << c.title;
  }
}

}  // namespace
}  // namespace korvane
