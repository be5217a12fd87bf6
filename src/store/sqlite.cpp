/*
 * Runs SQL on one SQLite connection and turns the library's result codes into Result values.
 * prepare hands out a Statement, the caller binds and steps it, and its destructor either
 * finalises it or gives it back to the connection's cache for the next caller. Bind errors are
 * held back until the first step, which lets binds be chained without checks. A Statement or
 * Transaction keeps a plain pointer to its Connection, so it must be destroyed first.
 */
#include "store/sqlite.h"

namespace korvane::sqlite {

Statement::Statement(Connection& connection, sqlite3_stmt* stmt, bool owned)
    : connection_(&connection), stmt_(stmt), owned_(owned) {}

Statement::Statement(Statement&& other) noexcept
    : connection_(other.connection_), stmt_(other.stmt_), owned_(other.owned_), bind_error_(other.bind_error_) {
  other.stmt_ = nullptr;
}

Statement::~Statement() {
  if (stmt_ == nullptr) return;
  if (owned_) {
    sqlite3_finalize(stmt_);
    return;
  }
  // The reset ends a read left halfway, which would otherwise keep its read transaction open, and
  // clearing stops old values from reaching the next user. Only then is the cache entry marked
  // free.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  connection_->release(stmt_);
}

Statement& Statement::bind(int index, std::int64_t value) {
  const int rc = sqlite3_bind_int64(stmt_, index, value);
  // Keeps the first failure: a bad index gives SQLITE_RANGE, and later binds that succeed do not
  // hide it.
  if (bind_error_ == SQLITE_OK) bind_error_ = rc;
  return *this;
}

Statement& Statement::bind(int index, double value) {
  const int rc = sqlite3_bind_double(stmt_, index, value);
  if (bind_error_ == SQLITE_OK) bind_error_ = rc;
  return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text during the call, so a temporary string may be
  // bound.
  const int rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (bind_error_ == SQLITE_OK) bind_error_ = rc;
  return *this;
}

Statement& Statement::bind_null(int index) {
  const int rc = sqlite3_bind_null(stmt_, index);
  if (bind_error_ == SQLITE_OK) bind_error_ = rc;
  return *this;
}

Result<bool> Statement::step() {
  // The text comes from the saved code, since a later bind may have replaced the connection's own
  // message. The statement is not run.
  if (bind_error_ != SQLITE_OK) return Failure{sqlite3_errstr(bind_error_)};
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return Failure{connection_->error_text()};
}

Result<> Statement::run() {
  for (;;) {
    auto row = step();
    if (!row) return row.failure();
    if (!*row) return {};
  }
}

bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
int Statement::type(int column) const { return sqlite3_column_type(stmt_, column); }
std::int64_t Statement::int64(int column) const { return sqlite3_column_int64(stmt_, column); }
double Statement::real(int column) const { return sqlite3_column_double(stmt_, column); }

std::string Statement::text(int column) const { return std::string(text_view(column)); }

std::string_view Statement::text_view(int column) const {
  // The text must be fetched before its size: the fetch may convert the value to UTF-8, and the
  // size is that of the converted form.
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  const int size = sqlite3_column_bytes(stmt_, column);
  return bytes ? std::string_view(bytes, static_cast<std::size_t>(size)) : std::string_view();
}

std::optional<std::string> Statement::opt_text(int column) const {
  if (is_null(column)) return std::nullopt;
  return text(column);
}

std::optional<std::int64_t> Statement::opt_int64(int column) const {
  if (is_null(column)) return std::nullopt;
  return int64(column);
}

std::optional<double> Statement::opt_real(int column) const {
  if (is_null(column)) return std::nullopt;
  return real(column);
}

Result<std::unique_ptr<Connection>> Connection::open(const std::filesystem::path& file, int flags) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite may hand back a handle even when opening fails. The message is copied out before the
    // close frees it, and closing a null handle does nothing.
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    return Failure{std::move(text)};
  }
  sqlite3_extended_result_codes(db, 0);
  return std::unique_ptr<Connection>(new Connection(db));
}

Connection::~Connection() {
  for (auto& [sql, cached] : cache_) sqlite3_finalize(cached.stmt);
  sqlite3_close_v2(db_);
}

Result<Statement> Connection::prepare(std::string_view sql) {
  auto found = cache_.find(std::string(sql));
  if (found != cache_.end() && !found->second.in_use) {
    found->second.in_use = true;
    return Statement(*this, found->second.stmt, false);
  }
  sqlite3_stmt* stmt = nullptr;
  // Only the first statement for a text is kept. If the kept one is in use, say by an outer loop
  // running the same SQL, a second is compiled and finalised after use.
  const bool keep = found == cache_.end();
  const unsigned flags = keep ? SQLITE_PREPARE_PERSISTENT : 0;
  if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), flags, &stmt, nullptr) != SQLITE_OK)
    return Failure{error_text()};
  if (stmt == nullptr) return Failure{"instrução SQL vazia"};
  if (!keep) return Statement(*this, stmt, true);
  auto& cached = cache_[std::string(sql)];
  cached = Cached{stmt, true};
  // Pointers to unordered_map elements survive rehashing, so this one stays good as the cache
  // grows.
  by_stmt_[stmt] = &cached;
  return Statement(*this, stmt, false);
}

Result<Statement> Connection::prepare_once(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
    return Failure{error_text()};
  if (stmt == nullptr) return Failure{"instrução SQL vazia"};
  return Statement(*this, stmt, true);
}

void Connection::release(sqlite3_stmt* stmt) {
  auto found = by_stmt_.find(stmt);
  if (found != by_stmt_.end()) found->second->in_use = false;
}

Result<> Connection::exec(std::string_view sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return {};
  std::string text = message ? message : sqlite3_errstr(rc);
  sqlite3_free(message);
  return Failure{std::move(text)};
}

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
int Connection::changes() const { return sqlite3_changes(db_); }
std::string Connection::error_text() const { return sqlite3_errmsg(db_); }

Result<Transaction> Transaction::begin(Connection& db, Kind kind) {
  auto begun = db.exec(kind == Kind::Immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
  if (!begun) return begun.failure();
  return Transaction(db);
}

Transaction::~Transaction() {
  if (db_ != nullptr) (void)db_->exec("ROLLBACK");
}

Result<> Transaction::commit() {
  auto done = db_->exec("COMMIT");
  // Cleared only on success, so a failed COMMIT is still rolled back by the destructor. After a
  // success the pointer is null and commit must not be called again.
  if (done) db_ = nullptr;
  return done;
}

}  // namespace korvane::sqlite
