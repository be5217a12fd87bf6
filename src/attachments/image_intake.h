#pragma once
// Pasted images turned into the PNG bytes that are stored: a PNG is kept byte for byte once
// its header reads; a JPEG, GIF (first frame), WebP or BMP is decoded and encoded as PNG.
// Every other content, TIFF included, is refused.

#include <string>
#include <string_view>

#include "util/result.h"

namespace korvane {

// The most a decoded image may take in memory: 512 MiB. The size declared in the image's
// header is checked against it before anything is allocated.
inline constexpr std::size_t kMaxDecodedBytes = 512u * 1024 * 1024;

// The PNG bytes to store, or a failure (the image cannot be read or written).
Result<std::string> png_from_upload(std::string_view body);

}  // namespace korvane
