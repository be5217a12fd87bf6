/*
 * Checks attachments ids and keeps, under one mutex, which ids each session has bound until take
 * hands them over.
 */
#include "attachments/attachments_state.h"

#include "platform/user_dirs.h"

namespace korvane {

bool is_valid_attachments_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    // With '.' and '/' left out, an accepted id cannot be ".." or name a nested path.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::filesystem::path attachments_base() { return user_runtime_dir(); }

Result<> AttachmentsState::bind(const std::string& session_id, const std::string& attachments_id) {
  if (!is_valid_attachments_id(attachments_id)) return attachments_failure(AttachmentsError::Code::InvalidId);
  std::lock_guard lock(bindings_mutex_);
  // The set ignores a repeated id, and the session's entry appears with its first valid one.
  bindings_[session_id].insert(attachments_id);
  return {};
}

std::vector<std::string> AttachmentsState::take(const std::string& session_id) {
  std::lock_guard lock(bindings_mutex_);
  auto found = bindings_.find(session_id);
  if (found == bindings_.end()) return {};
  // Copied out, in sorted order, before erase destroys the set; a second take finds nothing.
  std::vector<std::string> ids(found->second.begin(), found->second.end());
  bindings_.erase(found);
  return ids;
}

}  // namespace korvane
