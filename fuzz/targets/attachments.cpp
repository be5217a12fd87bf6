// What a paste brings: the base64url texts of its headers and the image bytes, turned into the
// PNG that is stored. The first byte picks the reader.
#include "attachments/image_intake.h"
#include "fuzz_input.h"
#include "support/base64url.h"
#include "util/header_text.h"
#include "util/utf8.h"

using namespace korvane;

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
  if (const auto png = png_from_upload(body)) KORVANE_FUZZ_CHECK(png->rfind("\x89PNG\r\n\x1a\n", 0) == 0);
  return 0;
}
