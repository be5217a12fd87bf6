#pragma once
// The alert sound as the file `notify.wav` in the data directory, kept equal to the sound the
// program carries.

#include <filesystem>

#include "util/result.h"

namespace korvane {

// Makes `notify.wav` in the data directory equal to the carried sound and answers its path. An
// identical file is left untouched; a missing, unreadable or different one is replaced whole
// (temporary file and rename). Fails with the data directory's text, or "som: {path}: {error}".
Result<std::filesystem::path> ensure_notify_wav();

}  // namespace korvane
