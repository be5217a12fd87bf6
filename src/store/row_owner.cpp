/*
 * Decides whose rows are active and gives ownerless rows to that user. A current identity is
 * normalised to a digest, then stored under the remembered key and written into `sessions` and
 * `runs` rows without an owner. With no identity, the digest remembered last is read back and no
 * row changes. The lock is taken inside the two database helpers, one of which runs per
 * resolution.
 */
#include "store/row_owner.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <thread>

#include "util/sha256.h"
#include "util/white_space.h"

namespace korvane {
namespace {

constexpr const char* kLastValidKey = "owner.lastValid";

// The root locale keeps the result independent of the machine's language; under Turkish rules, for
// instance, "I" would lower to a dotless letter and give another digest.
std::string unicode_lower(const std::string& text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  std::string lowered;
  unicode.toLower(icu::Locale::getRoot()).toUTF8String(lowered);
  return lowered;
}

// `sql` must have the owner as its only parameter, ?1; `context` is put before the error text.
Result<> run_step(sqlite::Connection& db, const char* sql, const std::string& owner, const std::string& context) {
  auto stmt = db.prepare(sql);
  if (!stmt) return Failure{context + stmt.error()};
  if (auto done = stmt->bind(1, owner).run(); !done) return Failure{context + done.error()};
  return {};
}

// Remembers the owner and claims the rows without one, in one immediate transaction.
Result<> adopt_owner(Store& store, const std::string& owner) {
  auto held = lock_connection(store);
  if (!held) return held.failure();
  sqlite::Connection& db = held->db();
  // Immediate takes the write lock at the start, so the remembered owner and the claimed rows are
  // written together. An early return below leaves without a commit.
  auto tx = sqlite::Transaction::begin(db, sqlite::Transaction::Kind::Immediate);
  if (!tx) return Failure{"resolver usuário ativo: " + tx.error()};
  // The WHERE on the conflict skips the write when the same owner is already stored.
  auto remembered = db.prepare(
      "INSERT INTO app_state (key, value) VALUES (?1, ?2) "
      "ON CONFLICT (key) DO UPDATE SET value = excluded.value WHERE value <> excluded.value");
  if (!remembered) return Failure{"gravar último usuário válido: " + remembered.error()};
  if (auto done = remembered->bind(1, kLastValidKey).bind(2, owner).run(); !done)
    return Failure{"gravar último usuário válido: " + done.error()};
  if (auto claimed = run_step(db, "UPDATE sessions SET owner = ?1 WHERE owner IS NULL", owner,
                              "assumir linhas sem dono em sessions: ");
      !claimed)
    return claimed;
  if (auto claimed = run_step(db, "UPDATE runs SET owner = ?1 WHERE owner IS NULL", owner,
                              "assumir linhas sem dono em runs: ");
      !claimed)
    return claimed;
  if (auto committed = tx->commit(); !committed) return Failure{"resolver usuário ativo: " + committed.error()};
  return {};
}

Result<std::optional<std::string>> remembered_owner(Store& store) {
  auto held = lock_connection(store);
  if (!held) return held.failure();
  auto stmt = held->db().prepare("SELECT value FROM app_state WHERE key = ?1");
  if (!stmt) return Failure{"ler último usuário válido: " + stmt.error()};
  auto row = stmt->bind(1, kLastValidKey).step();
  if (!row) return Failure{"ler último usuário válido: " + row.error()};
  if (!*row) return std::optional<std::string>();
  return std::optional<std::string>(stmt->text(0));
}

}  // namespace

// Trimming and lowering come before hashing, so " Ana " and "ANA" both hash as "ana" and share one
// owner. Changing either step would give new digests that no longer match stored rows.
std::string normalise_owner(std::string_view identity) {
  return sha256_hex(unicode_lower(std::string(trim_white_space(identity))));
}

Result<std::optional<std::string>> resolve_active_owner(Store& store) {
  const auto identity = store.current_identity();
  if (!identity) return remembered_owner(store);
  const std::string owner = normalise_owner(*identity);
  if (auto adopted = adopt_owner(store, owner); !adopted) return adopted.failure();
  return std::optional<std::string>(owner);
}

void start_owner_resolution(std::shared_ptr<Store> store) {
  // The thread owns a share of the store, which keeps it alive after the caller lets go.
  std::thread([store = std::move(store)] {
    auto owner = resolve_active_owner(*store);
    if (!owner) std::fprintf(stderr, "[korvane] usuário ativo na abertura: %s\n", owner.error().c_str());
  }).detach();
}

}  // namespace korvane
