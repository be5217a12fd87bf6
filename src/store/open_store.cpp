/*
 * Prepares the database in a fixed order: folder, connection, busy timeout, WAL, foreign keys,
 * migration. A failing step returns its text at once, and the Store is built only after the last
 * one. The journal change and the migration each get their own retry window, since another
 * connection to the same file can collide with either.
 */
#include "store/open_store.h"

#include <sys/stat.h>

#include <system_error>
#include <thread>

#include "store/schema.h"

namespace korvane {
namespace {

using namespace std::chrono_literals;

constexpr auto kRetryWindow = 5s;
constexpr auto kRetryPause = 20ms;
constexpr int kBusyTimeoutMs = 5000;

bool is_contention(const std::string& text) {
  return text.find("database is locked") != std::string::npos ||
         text.find("duplicate column name") != std::string::npos;
}

Result<> pragma(sqlite::Connection& db, const std::string& sql, const std::string& context) {
  if (auto done = db.exec(sql); !done) return Failure{context + ": " + done.error()};
  return {};
}

}  // namespace

Result<> create_data_dir(const std::filesystem::path& dir) {
  std::error_code ec;
  const bool created = std::filesystem::create_directories(dir, ec);
  if (ec) return Failure{"não foi possível criar " + dir.string() + ": " + ec.message()};
  // Only a folder made by this call is narrowed; one already there keeps its permissions.
  if (created) ::chmod(dir.c_str(), S_IRWXU);
  return {};
}

Result<> retry_while_contended(std::chrono::steady_clock::time_point deadline,
                               const std::function<Result<>()>& attempt) {
  for (;;) {
    auto outcome = attempt();
    // The deadline is tested after the attempt, so at least one runs, and one begun just before
    // the end may finish past it.
    if (outcome || !is_contention(outcome.error()) || std::chrono::steady_clock::now() >= deadline) return outcome;
    std::this_thread::sleep_for(kRetryPause);
  }
}

Result<std::shared_ptr<Store>> open_store(const std::filesystem::path& data_dir) {
  if (auto created = create_data_dir(data_dir); !created) return created.failure();

  const std::filesystem::path file = data_dir / kDatabaseFileName;
  // NOMUTEX leaves out SQLite's own locking of the connection, so two threads must not use it at
  // once.
  auto opened = sqlite::Connection::open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
  if (!opened) return Failure{"não foi possível abrir " + file.string() + ": " + opened.error()};
  sqlite::Connection& db = **opened;

  if (sqlite3_busy_timeout(db.handle(), kBusyTimeoutMs) != SQLITE_OK)
    return Failure{"busy_timeout: " + db.error_text()};

  auto journal = retry_while_contended(std::chrono::steady_clock::now() + kRetryWindow, [&] {
    return pragma(db, "PRAGMA journal_mode = WAL", "pragma journal_mode");
  });
  if (!journal) return journal.failure();

  // SQLite keeps this setting per connection, not in the file, and ignores it inside a
  // transaction.
  if (auto keys = pragma(db, "PRAGMA foreign_keys = ON", "pragma foreign_keys"); !keys) return keys.failure();

  auto migrated = retry_while_contended(std::chrono::steady_clock::now() + kRetryWindow,
                                        [&] { return migrate_schema(db); });
  if (!migrated) return migrated.failure();

  return std::make_shared<Store>(file, std::move(*opened));
}

}  // namespace korvane
