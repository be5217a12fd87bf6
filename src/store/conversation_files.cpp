/*
 * Keeps transcripts as files while the database tells who owns them and whether events were lost.
 * Reading and deleting settle the active owner, the id and the ownership before they touch the
 * file. Appending turns a batch into text, writes it at the end of the file and leaves a mark in
 * app_state on failure or a reported gap; reading turns that mark into the incomplete flag. Each
 * database helper takes the store's connection for itself, so its caller must not be holding it.
 */
#include "store/conversation_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>

#include "platform/owned_fd.h"
#include "store/clock.h"
#include "store/conversation_id.h"
#include "store/row_owner.h"

namespace korvane {
namespace {

using nlohmann::json;

constexpr std::size_t kReadBuffer = 8192;

std::filesystem::path folder_of(const std::filesystem::path& data_dir) { return data_dir / "conversations"; }
std::filesystem::path file_of(const std::filesystem::path& data_dir, const std::string& id) {
  return folder_of(data_dir) / (id + ".jsonl");
}
// The id "abcd-1234" gives the key "conversation.gap:abcd-1234"; setting, testing and deleting the
// mark must all build it here.
std::string mark_key(const std::string& id) { return "conversation.gap:" + id; }
std::string system_text(int error) { return std::strerror(error); }

// Closes a descriptor when it leaves scope.
// Whether the active owner owns the conversation (`id`) or the bare session row (`row_id`).
Result<bool> conversation_owned(Store& store, const std::optional<std::string>& owner,
                                const std::optional<std::string>& id, std::int64_t row_id) {
  // With no active owner nothing counts as owned, and the database is not asked.
  if (!owner) return false;
  auto held = lock_connection(store);
  if (!held) return held.failure();
  // IS gives 0 for a row whose owner is NULL, so such a row counts as not owned. COALESCE covers
  // the case of no rows, where SUM itself is NULL.
  auto stmt = held->db().prepare(
      id ? "SELECT COUNT(*), COALESCE(SUM(owner IS ?2), 0) FROM sessions WHERE conversation_id = ?1"
         : "SELECT COUNT(*), COALESCE(SUM(owner IS ?2), 0) FROM sessions WHERE id = ?1 AND conversation_id IS NULL");
  if (!stmt) return Failure{"não foi possível conferir o dono da conversa: " + stmt.error()};
  if (id) stmt->bind(1, *id);
  else stmt->bind(1, row_id);
  auto row = stmt->bind(2, *owner).step();
  if (!row) return Failure{"não foi possível conferir o dono da conversa: " + row.error()};
  const std::int64_t count = stmt->int64(0);
  // Every matching row must belong to the owner: 3 rows with 2 owned compare 2 to 3 and answer
  // false. The first test keeps 0 rows, where 0 equals 0, from passing as owned.
  return count > 0 && stmt->int64(1) == count;
}

Result<bool> mark_present(Store& store, const std::string& id) {
  auto held = lock_connection(store);
  if (!held) return held.failure();
  auto stmt = held->db().prepare("SELECT 1 FROM app_state WHERE key = ?1");
  if (!stmt) return stmt.failure();
  // Only the row's existence matters; the time stored in it is not read.
  auto row = stmt->bind(1, mark_key(id)).step();
  if (!row) return row.failure();
  return *row;
}

Result<> set_mark(Store& store, const std::string& id) {
  auto held = lock_connection(store);
  if (!held) return held.failure();
  // DO NOTHING is what keeps the time of the first gap when later ones are reported.
  auto stmt = held->db().prepare("INSERT INTO app_state (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO NOTHING");
  if (!stmt) return stmt.failure();
  return stmt->bind(1, mark_key(id)).bind(2, std::to_string(now_unix_secs())).run();
}

Result<> run_statement(Store& store, const char* sql, const std::string& key) {
  auto held = lock_connection(store);
  if (!held) return held.failure();
  auto stmt = held->db().prepare(sql);
  if (!stmt) return stmt.failure();
  return stmt->bind(1, key).run();
}

bool is_blank_line(const std::string& line) {
  for (char c : line)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\f' && c != '\r') return false;
  return true;
}

// Streams the file line by line into the ring. A last line without its line feed is dropped.
Result<> read_lines(int fd, ConversationTranscript& transcript) {
  std::deque<json> ring;
  std::string line;
  bool previous_failed = false;
  char buffer[kReadBuffer];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Failure{system_text(errno)};
    }
    if (got == 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      if (buffer[i] != '\n') {
        line.push_back(buffer[i]);
        continue;
      }
      // Blank lines are skipped before the flag is looked at, so they neither count as damage nor
      // confirm it.
      if (!is_blank_line(line)) {
        // Damage is reported one line late: for good, bad, good the third line sets incomplete,
        // while for good, bad the loop ends with the flag still pending and the transcript stays
        // complete.
        if (previous_failed) transcript.incomplete = true;
        // Parsing without exceptions yields a discarded value for bad text, so one damaged line
        // does not end the reading.
        json item = json::parse(line, nullptr, false);
        previous_failed = item.is_discarded();
        if (!previous_failed) {
          // Dropping the oldest item before adding bounds memory for a long file: of 5001 good
          // items, the first is gone.
          if (ring.size() == kConversationRingSize) ring.pop_front();
          ring.push_back(std::move(item));
        }
      }
      line.clear();
    }
  }
  transcript.items.assign(std::make_move_iterator(ring.begin()), std::make_move_iterator(ring.end()));
  return {};
}

// The text of a batch: one compact JSON line per item.
std::string batch_text(const json& items) {
  std::string text;
  for (const json& item : items) {
    // The dump escapes line feeds inside strings, so an item cannot spread over two lines. The
    // replace handler substitutes invalid UTF-8 instead of throwing.
    text += item.dump(-1, ' ', false, json::error_handler_t::replace);
    text += '\n';
  }
  return text;
}

Result<> write_all(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failure{system_text(errno)};
    }
    // A write may take only part of the text; the next round goes on from the first byte not yet
    // written.
    written += static_cast<std::size_t>(n);
  }
  return {};
}

Result<> append_text(const std::filesystem::path& data_dir, const std::string& id, std::string text) {
  std::error_code ec;
  // The mode is set only when the folder was created just now, which leaves an existing folder's
  // permissions alone.
  if (std::filesystem::create_directories(folder_of(data_dir), ec)) ::chmod(folder_of(data_dir).c_str(), S_IRWXU);
  if (ec) return Failure{ec.message()};
  // Opened for reading too, because the last byte is read back below; O_APPEND puts each write at
  // the current end.
  OwnedFd file{::open(file_of(data_dir, id).c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600)};
  if (file.fd < 0) return Failure{system_text(errno)};
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return Failure{system_text(errno)};
  // An empty file has no last byte, and the offset st_size - 1 would be -1.
  if (info.st_size > 0) {
    char last = '\n';
    if (::pread(file.fd, &last, 1, info.st_size - 1) != 1) return Failure{system_text(errno)};
    // Terminating a torn last line makes it a damaged line of its own, not part of this batch.
    if (last != '\n') text.insert(text.begin(), '\n');
  }
  return write_all(file.fd, text);
}

Result<> delete_rows(Store& store, const std::optional<std::string>& id, std::int64_t row_id) {
  auto held = lock_connection(store);
  if (!held) return held.failure();
  sqlite::Connection& db = held->db();
  auto tx = sqlite::Transaction::begin(db, sqlite::Transaction::Kind::Deferred);
  if (!tx) return Failure{"não foi possível excluir a conversa: " + tx.error()};
  {
    // The inner block ends the statement's life before the commit.
    auto stmt = db.prepare(id ? "DELETE FROM sessions WHERE conversation_id = ?1"
                              : "DELETE FROM sessions WHERE id = ?1 AND conversation_id IS NULL");
    if (!stmt) return Failure{"não foi possível excluir a conversa: " + stmt.error()};
    if (id) stmt->bind(1, *id);
    else stmt->bind(1, row_id);
    if (auto done = stmt->run(); !done) return Failure{"não foi possível excluir a conversa: " + done.error()};
  }
  if (auto committed = tx->commit(); !committed) return Failure{"não foi possível excluir a conversa: " + committed.error()};
  return {};
}

}  // namespace

Result<ConversationTranscript> read_conversation(Store& store, const std::filesystem::path& data_dir,
                                                 const std::string& id) {
  auto owner = resolve_active_owner(store);
  if (!owner) return owner.failure();
  // The id becomes a file name, so it is checked before any path is built from it.
  if (auto broken = conversation_id_violation(id)) return Failure{*broken};
  // The row id is not used when a conversation id is given, hence the 0.
  auto owned = conversation_owned(store, *owner, id, 0);
  if (!owned) return owned.failure();
  ConversationTranscript transcript;
  if (!*owned) return transcript;

  auto marked = mark_present(store, id);
  if (!marked) return Failure{"não foi possível ler a marca do histórico da conversa " + id + ": " + marked.error()};
  transcript.incomplete = *marked;

  OwnedFd file{::open(file_of(data_dir, id).c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) {
    // An owned conversation may have no file yet: the answer is then empty, but keeps the mark's
    // incomplete flag.
    if (errno == ENOENT) return transcript;
    return Failure{"não foi possível ler o histórico da conversa " + id + ": " + system_text(errno)};
  }
  if (auto read = read_lines(file.fd, transcript); !read)
    return Failure{"não foi possível ler o histórico da conversa " + id + ": " + read.error()};
  return transcript;
}

Result<> append_conversation(Store& store, const std::filesystem::path& data_dir, const std::string& id,
                             const json& items, bool gap) {
  if (auto broken = conversation_id_violation(id)) return Failure{*broken};
  Result<> written;
  if (!items.empty()) {
    if (auto appended = append_text(data_dir, id, batch_text(items)); !appended)
      written = Failure{"não foi possível gravar o histórico da conversa " + id + ": " + appended.error()};
  }
  // A failure to set the mark leaves the command's answer as it is.
  if (!written || gap) (void)set_mark(store, id);
  // Still the failure of the write, even when the mark was set after it.
  return written;
}

Result<> delete_conversation(Store& store, const std::filesystem::path& data_dir, const std::optional<std::string>& id,
                             std::int64_t row_id) {
  auto owner = resolve_active_owner(store);
  if (!owner) return owner.failure();
  if (id) {
    if (auto broken = conversation_id_violation(*id)) return Failure{*broken};
  }
  auto owned = conversation_owned(store, *owner, id, row_id);
  if (!owned) return owned.failure();
  if (!*owned) return {};
  if (!id) return delete_rows(store, id, row_id);

  // The rows go last because ownership is judged from them: if the file or the mark cannot be
  // deleted, the conversation is still owned and the command can be repeated. A file already gone
  // is accepted for the same reason.
  if (::unlink(file_of(data_dir, *id).c_str()) != 0 && errno != ENOENT)
    return Failure{"não foi possível apagar o histórico da conversa " + *id + ": " + system_text(errno)};
  if (auto unmarked = run_statement(store, "DELETE FROM app_state WHERE key = ?1", mark_key(*id)); !unmarked)
    return Failure{"não foi possível apagar a marca do histórico da conversa " + *id + ": " + unmarked.error()};
  return delete_rows(store, id, row_id);
}

}  // namespace korvane
