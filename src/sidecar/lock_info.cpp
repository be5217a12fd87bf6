/*
 * Turns the run lock's record into JSON and back, and replaces its file. Reading passes the file's
 * bytes to parse_lock_info, which answers a LockInfo only when all its checks pass, so a caller
 * gets no half-filled record. Writing serialises first, fills a temporary file and renames it over
 * the record. Nothing here locks: concurrent writers each replace the whole file, and the last
 * rename stays.
 */
#include "sidecar/lock_info.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/regular_file.h"

namespace korvane {

namespace {

using nlohmann::json;

std::optional<std::int64_t> as_int64(const json& value) {
  // Unsigned is tested first because is_number_integer holds for it too, and a plain conversion
  // would turn 9223372036854775808 into a negative number. Floats such as 1.0 fall through to the
  // end and give none.
  if (value.is_number_unsigned()) {
    auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

// A temporary name beside the record that no other writer, in this process or another, uses.
std::string temporary_path(const std::string& path) {
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::system_clock::now().time_since_epoch()).count() % 1000000000;
  if (nanos < 0) nanos = 0;
  std::ostringstream name;
  // The path /d/run.lock gives a name that starts with /d/run.tmp- in the same folder, so the
  // later rename stays within one file system.
  name << std::filesystem::path(path).replace_extension().string() << ".tmp-" << getpid() << "-" << nanos << "-"
       << std::hash<std::thread::id>{}(std::this_thread::get_id());
  return name.str();
}

}  // namespace

// A record rewritten with just a cancel request or its acknowledgement still matches. Two absent
// pgid values are equal; an absent and a present one are not.
bool LockInfo::same_identity(const LockInfo& other) const {
  return pid == other.pid && pgid == other.pgid && run_id == other.run_id && origin == other.origin &&
         workdir == other.workdir && started_at == other.started_at;
}

std::string lock_info_json(const LockInfo& info) {
  nlohmann::ordered_json record;
  record["pid"] = info.pid;
  record["pgid"] = info.pgid ? nlohmann::ordered_json(*info.pgid) : nlohmann::ordered_json(nullptr);
  record["runId"] = info.run_id;
  record["origin"] = info.origin;
  record["workdir"] = info.workdir;
  record["startedAt"] = info.started_at;
  record["cancelRequested"] = info.cancel_requested;
  record["cancelAckAt"] = info.cancel_ack_at ? nlohmann::ordered_json(*info.cancel_ack_at) : nlohmann::ordered_json(nullptr);
  // The replace handler turns invalid UTF-8 into U+FFFD where the default would throw; a text
  // changed this way no longer compares equal once read back.
  return record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<LockInfo> parse_lock_info(std::string_view text) {
  std::set<std::string> seen;
  bool duplicated = false;
  auto watch_keys = [&](int depth, json::parse_event_t event, json& parsed) {
    // Depth 1 means the keys of the outermost object, where the parser alone would accept a repeat
    // without an error. Repeats inside nested objects do not count.
    if (event == json::parse_event_t::key && depth == 1 && !seen.insert(parsed.get<std::string>()).second) duplicated = true;
    return true;
  };
  json value = json::parse(text.begin(), text.end(), watch_keys, false);
  if (value.is_discarded() || duplicated || !value.is_object()) return std::nullopt;

  LockInfo info;
  auto required_int = [&](const char* key, std::int64_t& into) {
    auto found = value.find(key);
    if (found == value.end()) return false;
    auto number = as_int64(*found);
    if (!number) return false;
    into = *number;
    return true;
  };
  // Absent and null both succeed and leave the field empty; a value that is no 64-bit integer also
  // leaves it empty, but fails the record.
  auto optional_int = [&](const char* key, std::optional<std::int64_t>& into) {
    auto found = value.find(key);
    if (found == value.end() || found->is_null()) return true;
    into = as_int64(*found);
    return into.has_value();
  };
  auto text_field = [&](const char* key, std::string& into, bool required) {
    auto found = value.find(key);
    if (found == value.end()) return !required;
    if (!found->is_string()) return false;
    into = found->get<std::string>();
    return true;
  };
  if (!required_int("pid", info.pid) || !required_int("startedAt", info.started_at)) return std::nullopt;
  if (!text_field("origin", info.origin, true) || !text_field("workdir", info.workdir, true)) return std::nullopt;
  if (!text_field("runId", info.run_id, false)) return std::nullopt;
  if (!optional_int("pgid", info.pgid) || !optional_int("cancelAckAt", info.cancel_ack_at)) return std::nullopt;
  if (auto found = value.find("cancelRequested"); found != value.end()) {
    if (!found->is_boolean()) return std::nullopt;
    info.cancel_requested = found->get<bool>();
  }
  return info;
}

std::optional<LockInfo> read_lock_info(const std::string& path) {
  const auto read = read_regular_file(path);
  if (!read) return std::nullopt;
  return parse_lock_info(read.bytes);
}

std::optional<std::string> write_lock_info(const std::string& path, const LockInfo& info) {
  const std::string temporary = temporary_path(path);
  const std::string bytes = lock_info_json(info);
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return "não foi possível gravar " + temporary + ": " + std::strerror(errno);
  std::size_t done = 0;
  int error = 0;
  while (done < bytes.size()) {
    ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      error = errno;
      break;
    }
    // A write may take fewer bytes than asked: if 120 of 200 are accepted, the next one starts at
    // byte 120.
    done += static_cast<std::size_t>(written);
  }
  // The contents must reach the disk before the rename, or a crash could leave the record's name
  // on an empty or partial file. The error number is saved at once, as close and unlink may change
  // errno.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  ::close(fd);
  if (error != 0) {
    ::unlink(temporary.c_str());
    return "não foi possível gravar " + temporary + ": " + std::strerror(error);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    error = errno;
    ::unlink(temporary.c_str());
    return "não foi possível gravar " + path + ": " + std::strerror(error);
  }
  return std::nullopt;
}

}  // namespace korvane
