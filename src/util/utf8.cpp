/*
 * Checks and repairs UTF-8 with one shared step that measures the sequence at a position. Both
 * functions walk the text with it and differ at an ill-formed sequence: the check stops, the
 * repair writes U+FFFD and goes on.
 */
#include "util/utf8.h"

namespace korvane {
namespace {

// Length of the well-formed sequence at `i`, or 0 when the bytes there are ill-formed.
// `maximal` receives the length of the maximal ill-formed subpart to replace.
std::size_t sequence_length(std::string_view s, std::size_t i, std::size_t& maximal) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  // Starting at 1 makes the repair loop advance even when the first byte is wrong.
  maximal = 1;
  if (b0 < 0x80) return 1;
  std::size_t need;
  // These bounds hold for the second byte only: after 0xED it may not pass 0x9F, which shuts out
  // the surrogates.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) need = 1;
  else if (b0 == 0xE0) { need = 2; lo = 0xA0; }
  else if (b0 >= 0xE1 && b0 <= 0xEC) need = 2;
  else if (b0 == 0xED) { need = 2; hi = 0x9F; }
  else if (b0 >= 0xEE && b0 <= 0xEF) need = 2;
  else if (b0 == 0xF0) { need = 3; lo = 0x90; }
  else if (b0 >= 0xF1 && b0 <= 0xF3) need = 3;
  else if (b0 == 0xF4) { need = 3; hi = 0x8F; }
  else return 0;
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return 0;
    const unsigned char b = byte(i + k);
    const unsigned char min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
    if (b < min || b > max) return 0;
    // For E2 82 41 this reaches 2, so one U+FFFD replaces two bytes and the `A` is kept.
    maximal = k + 1;
  }
  return need + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  std::size_t maximal;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = sequence_length(text, i, maximal);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string repair_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t maximal;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = sequence_length(text, i, maximal);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      i += maximal;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace korvane
