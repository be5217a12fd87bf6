#pragma once
// How a file's bytes become editor text and go back: UTF-8 with or without a byte-order mark,
// LF or CR LF line endings, with or without one final line ending. Bytes that are not clean
// UTF-8 text (invalid sequences or a zero byte) are "binary" and open read-only.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace korvane {

enum class TextEncoding { Utf8, Utf8Bom, Binary };
enum class LineEnding { Lf, Crlf };

NLOHMANN_JSON_SERIALIZE_ENUM(TextEncoding, {{TextEncoding::Utf8, "utf8"},
                                            {TextEncoding::Utf8Bom, "utf8-bom"},
                                            {TextEncoding::Binary, "binary"}})
NLOHMANN_JSON_SERIALIZE_ENUM(LineEnding, {{LineEnding::Lf, "lf"}, {LineEnding::Crlf, "crlf"}})

// Parses the JSON text of an encoding or a line ending; nothing for any other value.
std::optional<TextEncoding> text_encoding_from(const nlohmann::json& value);
std::optional<LineEnding> line_ending_from(const nlohmann::json& value);

struct DecodedText {
  std::string text;  // line breaks as LF; one final LF removed when `final_newline`
  LineEnding eol = LineEnding::Lf;
  bool final_newline = false;
  TextEncoding encoding = TextEncoding::Utf8;
};

// Decodes a file's bytes. The eol is CR LF only when every LF follows a CR (then the pairs
// become LF); mixed endings and lone CRs stay in the text. Binary bytes become text with
// U+FFFD for every invalid sequence.
DecodedText decode_text(std::string_view bytes);

// The bytes of `text` written back with the given form: the mark for "utf8-bom", every LF as
// CR LF for "crlf", and one more line ending when `final_newline`. Text decoded from bytes
// that are not binary encodes back to exactly those bytes.
std::string encode_text(std::string_view text, TextEncoding encoding, LineEnding eol, bool final_newline);

}  // namespace korvane
