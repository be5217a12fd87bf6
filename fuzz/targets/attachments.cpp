// What a paste brings: the base64url texts of its headers and the image bytes, turned into the
// PNG that is stored. The first byte picks the reader.
#include <stb/stb_image.h>
#include <algorithm>
#include <webp/decode.h>

#include "attachments/image_intake.h"
#include "fuzz_input.h"
#include "support/base64url.h"
#include "util/header_text.h"
#include "util/utf8.h"

using namespace korvane;

namespace {

// Images up to the cap are read whole, which takes seconds for the largest; the fuzzer skips
// those above a megapixel (a tiny input can declare them) and keeps the ones above the
// cap, which must be refused before anything is allocated.
constexpr std::size_t kPixelBudget = 1024u * 1024;

bool slow_but_allowed(std::string_view body) {
  int width = 0, height = 0, channels = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(body.data());
  if (!stbi_info_from_memory(bytes, static_cast<int>(body.size()), &width, &height, &channels)) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(bytes, body.size(), &features) != VP8_STATUS_OK) return false;
    width = features.width;
    height = features.height;
    channels = 4;
  }
  const std::size_t pixels = static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0));
  return pixels > kPixelBudget && pixels * static_cast<std::size_t>(std::max(channels, 1)) <= kMaxDecodedBytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  if (input.byte() % 2 == 0) {
    const std::string text(input.rest());
    const DecodedHeader header = decode_header_text(text);
    KORVANE_FUZZ_CHECK(header.state != HeaderText::Missing);
    if (header.state == HeaderText::Present) KORVANE_FUZZ_CHECK(is_valid_utf8(header.text));
    if (const auto bytes = decode_base64url(text)) KORVANE_FUZZ_CHECK(testing::base64url(*bytes) == text);
    return 0;
  }
  const std::string_view body = input.rest();
  if (slow_but_allowed(body)) return 0;
  if (const auto png = png_from_upload(body)) KORVANE_FUZZ_CHECK(png->rfind("\x89PNG\r\n\x1a\n", 0) == 0);
  return 0;
}
