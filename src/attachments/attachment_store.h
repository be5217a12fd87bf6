#pragma once
// The composer's attachments: storing a pasted image as PNG in its batch's folder, and
// describing or reading a file the user attached by path.

#include <cstdint>
#include <optional>
#include <string>

#include "attachments/attachments_state.h"
#include "util/result.h"

namespace korvane {

struct SavedAttachment {
  std::string name;
  std::string path;
};

struct AttachmentInfo {
  std::string name;
  std::string path;
  std::uintmax_t bytes = 0;
  bool image = false;
};

// Stores the image `body` as a PNG under a unique name in the folder of `attachments_id`:
// written to "{name}.part", flushed and renamed into place. Failures are the attachments
// errors' texts ("code: message").
Result<SavedAttachment> save_pasted_attachment(AttachmentsState& state, const std::string& attachments_id,
                                               const std::optional<std::string>& suggested_name, const std::string& body);

// Describes the file at `path` (links followed): refuses a missing path, a folder, or a file
// over 20 MiB.
Result<AttachmentInfo> read_attachment_file(const std::string& path);

// The bytes of an image file; a path without an image extension is refused before it is
// touched.
Result<std::string> preview_attachment(const std::string& path);

}  // namespace korvane
