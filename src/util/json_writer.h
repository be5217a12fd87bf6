#pragma once
// JSON text written piece by piece, for answers too large to build as a JSON value first.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Appends values in order and places the commas itself. Strings are written as the JSON
// library would with replacement of ill-formed UTF-8: quotes, backslashes and control
// characters escaped, every ill-formed sequence as U+FFFD.
class JsonWriter {
 public:
  JsonWriter& begin_object() { return open('{'); }
  JsonWriter& end_object() { return close('}'); }
  JsonWriter& begin_array() { return open('['); }
  JsonWriter& end_array() { return close(']'); }
  // The member name of the value that follows; only inside an object.
  JsonWriter& key(std::string_view name);

  JsonWriter& string(std::string_view text);
  JsonWriter& integer(std::int64_t value);
  // The shortest text that reads back as `value`, with ".0" after a whole number; infinities
  // and NaN, which JSON cannot hold, as null.
  JsonWriter& number(double value);
  JsonWriter& boolean(bool value);
  JsonWriter& null();
  // A value that is already JSON text; the caller has checked it.
  JsonWriter& raw(std::string_view json);

  // Makes room for the text to reach `bytes` without moving it again; a room of tens of
  // megabytes is backed by huge pages where the system allows, as it is then written through.
  void reserve(std::size_t bytes);

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();
  JsonWriter& open(char bracket);
  JsonWriter& close(char bracket);

  std::string out_;
  std::vector<bool> first_in_level_;
  bool after_key_ = false;
};

}  // namespace korvane
