/*
 * Turns bytes into URL-safe Base64 text by shifting them through a bit buffer and emitting one
 * character per six bits.
 */
#include "support/base64url.h"

namespace korvane::testing {

std::string base64url(std::string_view bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (unsigned char c : bytes) {
    buffer = (buffer << 8) | c;
    bits += 8;
    while (bits >= 6) out += alphabet[(buffer >> (bits -= 6)) & 63];
  }
  // Leftover bits are filled with zeros on the right: the single byte 01001101 gives 010011 (T),
  // then 01 becomes 010000 (Q).
  if (bits > 0) out += alphabet[(buffer << (6 - bits)) & 63];
  return out;
}

}  // namespace korvane::testing
