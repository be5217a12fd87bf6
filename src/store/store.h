#pragma once
// The store: the one SQLite connection of the process behind a lock, reached as the state
// `store`. A holder that fails (an exception leaves its scope) while holding the lock leaves it
// poisoned, and every later use of the store fails with the poisoned-lock text.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "store/sqlite.h"
#include "util/result.h"

namespace korvane {

inline constexpr const char* kPoisonedStoreText = "conexão SQLite corrompida (mutex envenenado)";

class Store;

// Exclusive use of the connection for one step of a store operation.
class StoreLock {
 public:
  StoreLock(StoreLock&& other) noexcept = default;
  StoreLock& operator=(StoreLock&&) = delete;
  ~StoreLock();

  sqlite::Connection& db() { return *db_; }
  sqlite::Connection* operator->() { return db_; }

 private:
  friend Result<StoreLock> lock_connection(Store& store);
  StoreLock(std::unique_lock<std::mutex> lock, sqlite::Connection* db, bool* poisoned);

  std::unique_lock<std::mutex> lock_;
  sqlite::Connection* db_;
  bool* poisoned_;
  int exceptions_at_entry_;
};

// Answers the current user's identity, or none; callable from any thread.
using IdentityProvider = std::function<std::optional<std::string>()>;

class Store {
 public:
  // The identity comes from the operating system's user unless a provider is set.
  Store(std::filesystem::path file, std::unique_ptr<sqlite::Connection> db);
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // The database file, kept for reference.
  const std::filesystem::path& file() const { return file_; }

  // The identity of the current user, from the provider.
  std::optional<std::string> current_identity() const;
  // Replaces where the identity comes from (tests stand in for other users with it).
  void set_identity_provider(IdentityProvider provider);

 private:
  friend Result<StoreLock> lock_connection(Store& store);

  std::filesystem::path file_;
  std::mutex mutex_;
  bool poisoned_ = false;  // guarded by mutex_
  std::unique_ptr<sqlite::Connection> db_;
  mutable std::mutex identity_mutex_;
  IdentityProvider identity_;  // guarded by identity_mutex_
};

// Takes the connection's lock. Fails with the poisoned-lock text, releasing it at once, when an
// earlier holder failed while holding it. Never re-entrant: a holder must not call it again.
Result<StoreLock> lock_connection(Store& store);

}  // namespace korvane
