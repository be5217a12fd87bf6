/*
 * Converts file bytes to editor text and back. Decoding strips a byte-order mark, sets unclean
 * bytes apart as binary, then derives the line ending and the final-newline flag from what
 * remains. Encoding uses those three facts to rebuild the bytes, so both directions must change
 * together.
 */
#include "files/text_codec.h"

#include "util/utf8.h"

namespace korvane {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::optional<TextEncoding> text_encoding_from(const nlohmann::json& value) {
  if (value == "utf8") return TextEncoding::Utf8;
  if (value == "utf8-bom") return TextEncoding::Utf8Bom;
  if (value == "binary") return TextEncoding::Binary;
  return std::nullopt;
}

std::optional<LineEnding> line_ending_from(const nlohmann::json& value) {
  if (value == "lf") return LineEnding::Lf;
  if (value == "crlf") return LineEnding::Crlf;
  return std::nullopt;
}

DecodedText decode_text(std::string_view bytes) {
  DecodedText decoded;
  bool mark = false;
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    bytes.remove_prefix(kByteOrderMark.size());
    mark = true;
  }
  // The mark is already cut off here. A binary result leaves `eol` and `final_newline` at their
  // defaults and does not record the mark.
  if (bytes.find('\0') != std::string_view::npos || !is_valid_utf8(bytes)) {
    decoded.text = repair_utf8(bytes);
    decoded.encoding = TextEncoding::Binary;
    return decoded;
  }
  std::size_t line_feeds = 0, pairs = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n') continue;
    ++line_feeds;
    if (i > 0 && bytes[i - 1] == '\r') ++pairs;
  }
  // One bare LF keeps the text as it is: "a\r\nb\n" has 2 line feeds but 1 pair, so its CR stays
  // in the text and the ending is LF.
  if (line_feeds > 0 && pairs == line_feeds) {
    decoded.eol = LineEnding::Crlf;
    decoded.text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
      if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) decoded.text += bytes[i];
  } else {
    decoded.text = std::string(bytes);
  }
  // Only one LF goes: "a\n\n" becomes "a\n" with the flag set.
  if (!decoded.text.empty() && decoded.text.back() == '\n') {
    decoded.text.pop_back();
    decoded.final_newline = true;
  }
  decoded.encoding = mark ? TextEncoding::Utf8Bom : TextEncoding::Utf8;
  return decoded;
}

std::string encode_text(std::string_view text, TextEncoding encoding, LineEnding eol, bool final_newline) {
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 16 + 8);
  if (encoding == TextEncoding::Utf8Bom) bytes += kByteOrderMark;
  const std::string_view line_end = eol == LineEnding::Crlf ? "\r\n" : "\n";
  for (char c : text) {
    if (c == '\n') bytes += line_end;
    else bytes += c;
  }
  if (final_newline) bytes += line_end;
  return bytes;
}

}  // namespace korvane
