#pragma once
// The texts that travel in the headers of a raw-body command (file names, ids): the base64url
// encoding of their UTF-8 bytes, without `=` padding.

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

enum class HeaderText { Missing, Invalid, Present };

struct DecodedHeader {
  HeaderText state = HeaderText::Missing;
  std::string text;  // when present
};

// Decodes a header value: absent is missing; a byte other than tab and 0x20-0x7E, a broken
// base64url text (padding inside, non-zero trailing bits) or bytes that are not UTF-8 are
// invalid. Surrounding white space and trailing `=` are dropped first.
DecodedHeader decode_header_text(const std::optional<std::string>& value);

// The bytes of a strict base64url text without padding, or none.
std::optional<std::string> decode_base64url(std::string_view text);

}  // namespace korvane
