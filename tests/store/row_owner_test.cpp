/*
 * Checks how rows in runs and sessions get an owner derived from the current identity, and how
 * that owner limits what list_history returns. A test sets the identity with be(), resolves the
 * owner directly or by listing, and then inspects the tables over separate raw connections. The
 * last valid owner is kept in app_state, so it still applies after the identity is gone. A claim
 * fills in rows whose owner is NULL and leaves rows of another owner as they are.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "store/history_list.h"
#include "store/row_owner.h"
#include "support/raw_database.h"
#include "support/temp_store.h"

namespace korvane {
namespace {

using testing::RawDatabase;
using testing::TempStore;

class RowOwner : public ::testing::Test {
 protected:
  void be(std::optional<std::string> identity) {
    // The lambda holds its own copy of the identity, so it stays valid after be() returns, and a
    // test can call be() again to switch identity midway.
    temp.store().set_identity_provider([identity] { return identity; });
  }
  RawDatabase db() { return RawDatabase(temp.store().file()); }
  void insert_unowned_rows() {
    db().exec(
        "INSERT INTO runs (project_path, run_id, input, engine, started_at, status) VALUES ('/p', 'r1', 'i', 'claude', 1, 'running');"
        "INSERT INTO sessions (project_path, command, started_at) VALUES ('/p', 'chat', 2);");
  }
  // group_concat skips NULL values, so coalesce turns them into text; two unowned rows read as
  // "NULL,NULL".
  std::string owners() { return db().one("SELECT group_concat(coalesce(owner, 'NULL'), ',') FROM (SELECT owner FROM runs UNION ALL SELECT owner FROM sessions)"); }
  std::size_t listed() {
    // Listing resolves the active owner by itself, so a call to listed() can also claim rows and
    // change app_state.
    auto listing = list_history(temp.store(), std::nullopt);
    EXPECT_TRUE(listing) << listing.error();
    const auto parsed = nlohmann::json::parse(*listing);
    return parsed["runs"].size() + parsed["sessions"].size();
  }

  TempStore temp;
};

TEST_F(RowOwner, IdentitiesThatDifferOnlyInCaseAndSurroundingSpaceGiveOneOwner) {
  const std::string owner = normalise_owner("ana");
  EXPECT_EQ(owner.size(), 64u);
  EXPECT_EQ(owner.find_first_not_of("0123456789abcdef"), std::string::npos);
  // U+3000 is the ideographic space, so trimming has to cover more than ASCII blanks, just as the
  // next check needs case folding beyond ASCII.
  EXPECT_EQ(normalise_owner(" \tAna\u3000"), owner);
  EXPECT_EQ(normalise_owner("ÁLVARO"), normalise_owner("álvaro"));
  EXPECT_NE(normalise_owner("bia"), owner);
}

TEST_F(RowOwner, AnIdentityClaimsRowsWithoutOwnerOnceAndIsRemembered) {
  insert_unowned_rows();
  be("Ana");
  auto owner = resolve_active_owner(temp.store());
  ASSERT_TRUE(owner) << owner.error();
  ASSERT_EQ(*owner, normalise_owner("ana"));
  EXPECT_EQ(owners(), **owner + "," + **owner);
  EXPECT_EQ(db().one("SELECT value FROM app_state WHERE key = 'owner.lastValid'"), **owner);

  RawDatabase watcher(temp.store().file());
  const std::string version = watcher.one("PRAGMA data_version");
  ASSERT_TRUE(resolve_active_owner(temp.store()));
  EXPECT_EQ(watcher.one("PRAGMA data_version"), version) << "a second resolution wrote";
}

TEST_F(RowOwner, WithoutIdentityNorMemoryNothingIsListedUntilAnIdentityClaimsTheRows) {
  be(std::nullopt);
  insert_unowned_rows();
  auto owner = resolve_active_owner(temp.store());
  ASSERT_TRUE(owner);
  EXPECT_FALSE(owner->has_value());
  EXPECT_EQ(listed(), 0u);
  EXPECT_EQ(db().one("SELECT count(*) FROM app_state"), "0");

  be("ana");
  EXPECT_EQ(listed(), 2u);
}

TEST_F(RowOwner, WithoutIdentityTheRememberedOwnerStaysActive) {
  // The owner is remembered before the rows exist; with the order swapped, this resolution would
  // claim them and the NULL check below would fail.
  be("ana");
  ASSERT_TRUE(resolve_active_owner(temp.store()));
  insert_unowned_rows();
  be(std::nullopt);
  auto owner = resolve_active_owner(temp.store());
  ASSERT_TRUE(owner);
  EXPECT_EQ(*owner, normalise_owner("ana"));
  EXPECT_EQ(owners(), "NULL,NULL") << "without an identity nothing is claimed";
}

TEST_F(RowOwner, AChangedIdentityIsRememberedAndHidesThePreviousOwnersRows) {
  be("ana");
  insert_unowned_rows();
  EXPECT_EQ(listed(), 2u);
  be("bia");
  EXPECT_EQ(listed(), 0u);
  EXPECT_EQ(db().one("SELECT value FROM app_state WHERE key = 'owner.lastValid'"), normalise_owner("bia"));
  EXPECT_EQ(db().one("SELECT count(*) FROM runs WHERE owner = '" + normalise_owner("ana") + "'"), "1");
}

TEST_F(RowOwner, ADatabaseHeldByAnotherWriterFailsWithTheResolutionText) {
  be("ana");
  RawDatabase other(temp.store().file());
  // BEGIN IMMEDIATE takes the write lock, so the resolution fails when it tries to store the owner
  // it has not remembered yet.
  other.exec("BEGIN IMMEDIATE");
  {
    // The handle is given back at the end of this block, before the resolution runs, while the
    // timeout stays set on the connection.
    auto held = lock_connection(temp.store());
    ASSERT_TRUE(held);
    sqlite3_busy_timeout(held->db().handle(), 0);  // fail at once instead of waiting 5 s
  }
  auto owner = resolve_active_owner(temp.store());
  other.exec("ROLLBACK");
  ASSERT_FALSE(owner);
  EXPECT_EQ(owner.error(), "resolver usuário ativo: database is locked");
}

}  // namespace
}  // namespace korvane
