#pragma once
// The attachments of the conversation composer: one folder per attachments id under the
// per-user attachments root, and the bindings of ids to the core session that uses them.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "attachments/attachments_error.h"
#include "util/result.h"

namespace korvane {

inline constexpr std::uintmax_t kMaxAttachmentBytes = 20u * 1024 * 1024;

// Whether `id` is 1 to 64 ASCII letters, digits and '-'.
bool is_valid_attachments_id(std::string_view id);

// The per-user folder that holds `korvane/attachments`: $XDG_RUNTIME_DIR when set, else
// `korvane-<uid>` in the system temporary folder.
std::filesystem::path attachments_base();

class AttachmentsState {
 public:
  explicit AttachmentsState(std::filesystem::path base) : base_(std::move(base)) {}

  const std::filesystem::path& base() const { return base_; }
  std::filesystem::path korvane_dir() const { return base_ / "korvane"; }
  std::filesystem::path root() const { return korvane_dir() / "attachments"; }

  // Binds the attachments id to the core session (once).
  Result<> bind(const std::string& session_id, const std::string& attachments_id);
  // The ids bound to the session, forgotten here.
  std::vector<std::string> take(const std::string& session_id);
  // Serialises saves, so that two saves of one name cannot choose the same file.
  std::mutex& save_mutex() { return save_mutex_; }

 private:
  std::filesystem::path base_;
  std::mutex bindings_mutex_;
  std::map<std::string, std::set<std::string>> bindings_;
  std::mutex save_mutex_;
};

}  // namespace korvane
