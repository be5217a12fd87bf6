/*
 * Deletes attachments folders by two routes: by id when a session's result arrives, and by age in
 * a sweep of the root. Both work on detached threads that share ownership of the state, and both
 * delete through `remove_within_attachments`. One failure does not keep the remaining folders from
 * being tried; the first error is the one kept and logged.
 */
#include "attachments/attachment_cleanup.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "attachments/attachment_folders.h"
#include "log/app_log.h"

namespace korvane {
namespace {

// The error code of one id's removal, or none.
std::optional<std::string> remove_one(const AttachmentsState& state, const std::string& id) {
  // The id becomes part of a path, so its form is checked before it is joined to the root.
  if (!is_valid_attachments_id(id)) return "invalid_id";
  const std::filesystem::path folder = state.root() / id;
  auto presence = presence_of(folder);
  if (!presence) return "io_error";
  // A folder that is already gone counts as removed, so a repeated id is no error.
  if (*presence == Presence::Absent) return std::nullopt;
  if (!check_attachments_parents(state)) return "io_error";
  if (!remove_within_attachments(state.root(), folder)) return "io_error";
  return std::nullopt;
}

std::string flattened(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

}  // namespace

std::optional<std::string> remove_attachment_ids(const AttachmentsState& state, const std::vector<std::string>& ids) {
  std::optional<std::string> first;
  for (const auto& id : ids) {
    auto error = remove_one(state, id);
    if (error && !first) first = error;
  }
  return first;
}

void remove_session_attachments(const std::shared_ptr<AttachmentsState>& state, const std::string& session_id) {
  auto ids = state->take(session_id);
  if (ids.empty()) return;
  try {
    // The captures are copies because the detached thread can outlive this call and its arguments.
    std::thread([state, ids] {
      if (auto error = remove_attachment_ids(*state, ids)) app_log("[anexos] limpeza: erro=" + *error);
    }).detach();
  } catch (const std::system_error&) {
    // The folders stay for the sweep; the rest of the session's result is handled all the same.
    app_log("[anexos] limpeza: erro=io_error");
  }
}

SweepOutcome sweep_attachments(const AttachmentsState& state, std::chrono::system_clock::time_point now) {
  SweepOutcome outcome;
  // Only a tree this user owns from the base down is swept: someone else's folders are left
  // alone, whatever they hold.
  for (const auto& path : {state.base(), state.korvane_dir(), state.root()}) {
    auto presence = presence_of(path);
    if (!presence) {
      outcome.error = presence.error();
      break;
    }
    // An absent, linked or foreign level ends the sweep quietly: nothing removed, no error, no log
    // line. Only a failed look at a level is recorded as an error.
    if (*presence != Presence::RealDirectory) return outcome;
  }
  const std::int64_t now_secs = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  // With a clock less than seven days past the epoch the cutoff would be negative, so nothing is
  // swept.
  if (!outcome.error && now_secs >= kAttachmentsMaxAgeSecs) {
    const std::int64_t cutoff = now_secs - kAttachmentsMaxAgeSecs;
    std::error_code ec;
    // The listing is finished before anything is deleted, so removals cannot disturb the
    // iteration. If it breaks off, the entries read so far are still handled.
    std::vector<std::filesystem::path> entries;
    for (std::filesystem::directory_iterator it(state.root(), ec), end; !ec && it != end; it.increment(ec))
      entries.push_back(it->path());
    if (ec) outcome.error = ec.message();
    for (const auto& entry : entries) {
      struct stat info {};
      if (::lstat(entry.c_str(), &info) != 0) {
        if (!outcome.error) outcome.error = std::strerror(errno);
        continue;
      }
      // With now at 1000000 the cutoff is 395200: a folder modified at 395199 goes, one at 395200
      // stays. Since `lstat` does not follow links, a link to a folder is not taken for one.
      if (!S_ISDIR(info.st_mode) || info.st_mtim.tv_sec >= cutoff) continue;
      if (auto removed = remove_within_attachments(state.root(), entry); !removed) {
        if (!outcome.error) outcome.error = removed.error();
        continue;
      }
      ++outcome.removed;
    }
  }
  // After an error the count of removed folders is left out of the log, though the outcome still
  // carries it.
  if (outcome.error) app_log("[anexos] varredura: erro=" + flattened(*outcome.error));
  else if (outcome.removed > 0) app_log("[anexos] varredura: removidos=" + std::to_string(outcome.removed));
  return outcome;
}

void start_attachments_sweep(std::shared_ptr<AttachmentsState> state) {
  std::thread([state = std::move(state)] { sweep_attachments(*state, std::chrono::system_clock::now()); }).detach();
}

}  // namespace korvane
