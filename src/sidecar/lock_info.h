#pragma once
// The record of a project's run lock, shared with the command-line tool: who holds the lock and
// the cancellation hand-shake. Written with its keys in a fixed order; read strictly.

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

struct LockInfo {
  std::int64_t pid = 0;
  std::optional<std::int64_t> pgid;
  std::string run_id;
  std::string origin;
  std::string workdir;
  std::int64_t started_at = 0;
  bool cancel_requested = false;
  std::optional<std::int64_t> cancel_ack_at;

  // The identity of the holder: every key but the hand-shake's two.
  bool same_identity(const LockInfo& other) const;
};

// Compact JSON with the keys pid, pgid, runId, origin, workdir, startedAt, cancelRequested,
// cancelAckAt in this order (null for absent values).
std::string lock_info_json(const LockInfo& info);

// Parses a record: one JSON object, white space allowed around it. `pid`, `origin`, `workdir`
// and `startedAt` are required; the others default (null, empty text, false). Keys may come in
// any order and unknown keys are ignored. A duplicated key, a value of the wrong type, an
// integer with a fraction or an exponent or outside 64 bits, or text after the object gives
// none.
std::optional<LockInfo> parse_lock_info(std::string_view text);

// Reads and parses the record file; none when it cannot be read or parsed.
std::optional<LockInfo> read_lock_info(const std::string& path);

// Replaces the record file atomically (temporary file beside it, fsync, rename); an error text
// on failure, with the temporary file removed.
std::optional<std::string> write_lock_info(const std::string& path, const LockInfo& info);

}  // namespace korvane
