// A file's bytes as editor text and back, and a terminal's byte stream cut into text chunks at
// arbitrary places. The first byte chooses the chunk sizes.
#include "files/text_codec.h"
#include "fuzz_input.h"
#include "pty/utf8_chunker.h"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const std::size_t step = 1 + input.byte() % 7;
  const std::string_view bytes = input.rest();

  const DecodedText decoded = decode_text(bytes);
  if (decoded.encoding != TextEncoding::Binary)
    KORVANE_FUZZ_CHECK(encode_text(decoded.text, decoded.encoding, decoded.eol, decoded.final_newline) == bytes);

  Utf8Chunker chunker;
  std::string streamed;
  for (std::size_t at = 0; at < bytes.size(); at += step)
    if (auto text = chunker.push(bytes.substr(at, step))) streamed += *text;
  if (auto text = chunker.finish()) streamed += *text;
  Utf8Chunker whole;
  std::string at_once = whole.push(bytes).value_or("");
  if (auto text = whole.finish()) at_once += *text;
  KORVANE_FUZZ_CHECK(streamed == at_once);
  KORVANE_FUZZ_CHECK(incomplete_utf8_tail(bytes) <= 3);
  return 0;
}
