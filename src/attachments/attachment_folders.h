#pragma once
// The folders of the attachments tree: created private to the user, checked to be real
// folders (never links), and removed without ever following a link.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "attachments/attachments_error.h"
#include "attachments/attachments_state.h"
#include "util/result.h"

namespace korvane {

// What is at `path` without following a link: a real folder counts only when this user owns it.
enum class Presence { Absent, RealDirectory, ForeignDirectory, Other };
Result<Presence> presence_of(const std::filesystem::path& path);

// Creates the attachments folder of `id` (and the folders above it, mode 0700) and answers it.
// Each must be absent or a real folder of this user: anything else fails with an io_error
// "{path} não é um diretório real".
Result<std::filesystem::path> ensure_attachments_folder(const AttachmentsState& state, const std::string& id);

// The first of the base, the korvane folder and the root that is neither absent nor a real
// folder of this user, as an io_error failure; a metadata error other than absence is an
// io_error too.
Result<> check_attachments_parents(const AttachmentsState& state);

// Removes `path` below `root`: a link is removed itself, never followed; a folder with all it
// holds. Refuses a path whose parent is not inside the root.
Result<> remove_within_attachments(const std::filesystem::path& root, const std::filesystem::path& path);

}  // namespace korvane
