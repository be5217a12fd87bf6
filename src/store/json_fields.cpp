/*
 * Fills a record's fields from a JSON object through a table of Member entries. Each entry wraps a
 * reference to its field in a closure; read_members looks up every key and passes the closure a
 * pointer, null when the key is absent. The as_ functions check the type before converting, so a
 * mismatch throws the text built here instead of the JSON library's own.
 */
#include "store/json_fields.h"

#include <limits>
#include <stdexcept>

#include "commands/argument_decoder.h"

namespace korvane::fields {
namespace {

using nlohmann::json;

[[noreturn]] void wrong_type(const json& value, std::string_view expected) {
  throw std::invalid_argument("invalid type: " + json_type_description(value) + ", expected " + std::string(expected));
}

const json& required(const json* member, const char* key) {
  if (member == nullptr) throw std::invalid_argument(std::string("missing field `") + key + "`");
  return *member;
}

std::string as_text(const json& value) {
  if (!value.is_string()) wrong_type(value, "a string");
  return value.get<std::string>();
}

// The library counts an unsigned number as an integer too, so the unsigned case comes first:
// 9223372036854775808 is refused here, where the signed read would turn it negative. A float is a
// wrong type, even 1.0.
std::int64_t as_int64(const json& value) {
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return static_cast<std::int64_t>(n);
    throw std::invalid_argument("invalid value: integer `" + value.dump() + "`, expected i64");
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  wrong_type(value, "i64");
}

// Integers pass as well: 3 reads as 3.0.
double as_number(const json& value) {
  if (!value.is_number()) wrong_type(value, "f64");
  return value.get<double>();
}

bool absent_or_null(const json* member) { return member == nullptr || member->is_null(); }

}  // namespace

// The closure holds the field by reference, so the record must outlive the table.
Member::Member(const char* key, std::string& field)
    : Member(key, [&field, key](const json* member) { field = as_text(required(member, key)); }) {}

Member::Member(const char* key, std::int64_t& field)
    : Member(key, [&field, key](const json* member) { field = as_int64(required(member, key)); }) {}

Member::Member(const char* key, std::optional<std::string>& field)
    : Member(key, [&field](const json* member) {
        field = absent_or_null(member) ? std::nullopt : std::optional(as_text(*member));
      }) {}

Member::Member(const char* key, std::optional<std::int64_t>& field)
    : Member(key, [&field](const json* member) {
        field = absent_or_null(member) ? std::nullopt : std::optional(as_int64(*member));
      }) {}

Member::Member(const char* key, std::optional<double>& field)
    : Member(key, [&field](const json* member) {
        field = absent_or_null(member) ? std::nullopt : std::optional(as_number(*member));
      }) {}

Member::Member(const char* key, json& field)
    : Member(key, [&field](const json* member) {
        // Null is copied like any other value; only absence leaves the field as it was.
        if (member != nullptr) field = *member;
      }) {}

Member Member::keep_if_absent(const char* key, std::string& field) {
  return Member(key, [&field](const json* member) {
    // No null test here: as_text rejects null as a wrong type.
    if (member != nullptr) field = as_text(*member);
  });
}

Member Member::keep_if_absent(const char* key, std::int64_t& field) {
  return Member(key, [&field](const json* member) {
    if (member != nullptr) field = as_int64(*member);
  });
}

void Member::require_array(const json& value) {
  if (!value.is_array()) wrong_type(value, "a sequence");
}

void read_members(const json& value, std::string_view record, std::initializer_list<Member> members) {
  if (!value.is_object()) wrong_type(value, "struct " + std::string(record));
  // Entries run in table order and the first bad one throws, leaving earlier fields already
  // filled.
  for (const Member& member : members) {
    auto found = value.find(member.key());
    member.read(found == value.end() ? nullptr : &*found);
  }
}

}  // namespace korvane::fields
