#pragma once
// A thin owner of one SQLite connection: statements prepared once and kept for the connection's
// life, bound by position, reset when the caller is done with them. No locking of its own: the
// store's lock serialises every use.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "util/result.h"

namespace korvane::sqlite {

class Connection;

// A prepared statement in use. Binding failures are kept and reported by the first step.
// Destroying it resets the statement and clears its bindings for the next user.
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  ~Statement();

  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Statement& bind(int index, double value);
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  Statement& bind_null(int index);
  template <class T>
  Statement& bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind_null(index);
  }

  // One step: true when a row is ready to read, false when the statement is done.
  Result<bool> step();
  // Steps until done, ignoring rows.
  Result<> run();

  bool is_null(int column) const;
  // The stored type of the column's value in this row (SQLITE_INTEGER, SQLITE_TEXT, ...).
  int type(int column) const;
  std::int64_t int64(int column) const;
  double real(int column) const;
  std::string text(int column) const;
  // The column's text without a copy; valid until the next step or reset.
  std::string_view text_view(int column) const;
  std::optional<std::string> opt_text(int column) const;
  std::optional<std::int64_t> opt_int64(int column) const;
  std::optional<double> opt_real(int column) const;

 private:
  friend class Connection;
  Statement(Connection& connection, sqlite3_stmt* stmt, bool owned);

  Connection* connection_;
  sqlite3_stmt* stmt_;
  bool owned_;  // prepared for this use only (its cached twin was busy): finalised at the end
  int bind_error_ = SQLITE_OK;
};

class Connection {
 public:
  // Opens the database file with the given flags (SQLITE_OPEN_*). Failure: the library's text.
  static Result<std::unique_ptr<Connection>> open(const std::filesystem::path& file, int flags);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The statement for `sql`, prepared on first use and kept. Failure: the library's text.
  Result<Statement> prepare(std::string_view sql);
  // The statement for `sql`, prepared for this use only: for statements whose compiled form
  // depends on the schema (table_info) or that run once.
  Result<Statement> prepare_once(std::string_view sql);
  // Runs a script of one or more statements, nothing kept. Failure: the library's text.
  Result<> exec(std::string_view sql);

  std::int64_t last_insert_rowid() const;
  int changes() const;
  // The library's text for the last failure on this connection.
  std::string error_text() const;
  sqlite3* handle() const { return db_; }

 private:
  friend class Statement;
  explicit Connection(sqlite3* db) : db_(db) {}
  void release(sqlite3_stmt* stmt);

  struct Cached {
    sqlite3_stmt* stmt = nullptr;
    bool in_use = false;
  };
  sqlite3* db_;
  std::unordered_map<std::string, Cached> cache_;
  std::unordered_map<sqlite3_stmt*, Cached*> by_stmt_;
};

// A transaction that rolls back unless committed.
class Transaction {
 public:
  enum class Kind { Deferred, Immediate };
  static Result<Transaction> begin(Connection& db, Kind kind);
  Transaction(Transaction&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction();
  Result<> commit();

 private:
  explicit Transaction(Connection& db) : db_(&db) {}
  Connection* db_;
};

}  // namespace korvane::sqlite
