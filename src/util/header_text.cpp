/*
 * Turns an optional header value into text in stages: byte check, trimming, base64url decoding,
 * UTF-8 check. A failure at any stage gives Invalid, and only an absent value gives Missing.
 */
#include "util/header_text.h"

#include "util/utf8.h"

namespace korvane {
namespace {

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

bool is_header_byte(unsigned char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); }
bool is_space(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<std::string> decode_base64url(std::string_view text) {
  // Four characters carry three bytes; a single character left over holds six bits, too few for a
  // byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() * 3 / 4);
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    const int value = sextet(c);
    if (value < 0) return std::nullopt;
    // Old bits are not cleared: they shift out at the top, and the 0xFF mask picks the wanted
    // byte. "QQ" gives 010000 010000, so one byte 0x41 with four zero bits left.
    buffer = (buffer << 6) | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  // The bits left over past the last whole byte must be zero in a canonical encoding.
  if (bits > 0 && (buffer & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

DecodedHeader decode_header_text(const std::optional<std::string>& value) {
  if (!value) return {};
  for (unsigned char c : *value)
    if (!is_header_byte(c)) return {HeaderText::Invalid, {}};
  // White space goes before the padding, so "QQ== " is reduced to "QQ".
  std::string_view text = *value;
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  auto bytes = decode_base64url(text);
  if (!bytes || !is_valid_utf8(*bytes)) return {HeaderText::Invalid, {}};
  return {HeaderText::Present, std::move(*bytes)};
}

}  // namespace korvane
