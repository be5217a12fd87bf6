/*
 * Appends JSON to one string as the calls come, with no tree in between. Values pass through
 * before_value, which places commas from a stack holding one flag per open bracket. The caller
 * must pair each open with a close and follow each key with one value.
 */
#include "util/json_writer.h"

#include <charconv>
#include <cmath>

#include "platform/huge_pages.h"
#include "util/utf8.h"

namespace korvane {
namespace {

bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// Bytes from 0x80 up are copied as they are, so the text must already be valid UTF-8.
void append_escaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (!needs_escape(c)) {
      out += ch;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
}

}  // namespace

void JsonWriter::before_value() {
  // The key already wrote the comma and cleared the level's flag, so its value needs neither.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (first_in_level_.empty()) return;
  if (!first_in_level_.back()) out_ += ',';
  first_in_level_.back() = false;
}

JsonWriter& JsonWriter::open(char bracket) {
  // The container is itself a value of the level outside, so its comma is settled before its own
  // level is pushed.
  before_value();
  out_ += bracket;
  first_in_level_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::close(char bracket) {
  out_ += bracket;
  first_in_level_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  string(name);
  out_ += ':';
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view text) {
  before_value();
  out_ += '"';
  // Plain ASCII is appended in one piece; one byte that needs escaping or is not ASCII sends the
  // whole text through the UTF-8 check.
  bool plain = true;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (needs_escape(c) || c >= 0x80) {
      plain = false;
      break;
    }
  }
  if (plain) out_.append(text);
  else if (is_valid_utf8(text)) append_escaped(out_, text);
  else append_escaped(out_, repair_utf8(text));
  out_ += '"';
  return *this;
}

namespace {

// From this size on, the C library maps a block on its own and unmaps it when freed, so the hint
// leaves with the block; a smaller one may lie in memory later reused for other allocations.
constexpr std::size_t kOwnMappingBytes = std::size_t{32} << 20;

}  // namespace

void JsonWriter::reserve(std::size_t bytes) {
  out_.reserve(bytes);
  if (out_.capacity() >= kOwnMappingBytes) prefer_huge_pages(out_.data(), out_.capacity());
}

JsonWriter& JsonWriter::integer(std::int64_t value) {
  before_value();
  // The longest value, -9223372036854775808, takes 20 characters.
  char buffer[24];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, written.ptr);
  return *this;
}

JsonWriter& JsonWriter::number(double value) {
  // JSON has no NaN or infinity. This comes before before_value because null() calls it too, and a
  // second call would add a comma.
  if (!std::isfinite(value)) return null();
  before_value();
  char buffer[32];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  const std::string_view digits(buffer, static_cast<std::size_t>(written.ptr - buffer));
  out_.append(digits);
  // to_chars writes 3.0 as "3"; the suffix keeps it a floating-point number for readers that tell
  // the two apart, while "1e+20" stays as it is.
  if (digits.find_first_of(".e") == std::string_view::npos) out_ += ".0";
  return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::null() {
  before_value();
  out_ += "null";
  return *this;
}

// The text goes in unescaped and unchecked, so it must be one complete JSON value.
JsonWriter& JsonWriter::raw(std::string_view json) {
  before_value();
  out_.append(json);
  return *this;
}

}  // namespace korvane
