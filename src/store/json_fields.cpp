#include "store/json_fields.h"

#include <limits>
#include <stdexcept>

namespace korvane::fields {
namespace {

using nlohmann::json;

std::string describe(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "a sequence";
    case json::value_t::object: return "a map";
    default: return "an unknown value";
  }
}

[[noreturn]] void wrong_type(const json& value, std::string_view expected) {
  throw std::invalid_argument("invalid type: " + describe(value) + ", expected " + std::string(expected));
}

const json* find(const json& object, const char* key) {
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

const json& required(const json& object, const char* key) {
  const json* member = find(object, key);
  if (member == nullptr) throw std::invalid_argument(std::string("missing field `") + key + "`");
  return *member;
}

std::string as_text(const json& value) {
  if (!value.is_string()) wrong_type(value, "a string");
  return value.get<std::string>();
}

std::int64_t as_int64(const json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return static_cast<std::int64_t>(n);
    throw std::invalid_argument("invalid value: integer `" + value.dump() + "`, expected i64");
  }
  wrong_type(value, "i64");
}

}  // namespace

void require_object(const json& value, std::string_view record) {
  if (!value.is_object()) wrong_type(value, "struct " + std::string(record));
}

std::string text(const json& object, const char* key) { return as_text(required(object, key)); }

std::optional<std::string> opt_text(const json& object, const char* key) {
  const json* member = find(object, key);
  if (member == nullptr || member->is_null()) return std::nullopt;
  return as_text(*member);
}

std::optional<std::int64_t> opt_int64(const json& object, const char* key) {
  const json* member = find(object, key);
  if (member == nullptr || member->is_null()) return std::nullopt;
  return as_int64(*member);
}

std::optional<double> opt_number(const json& object, const char* key) {
  const json* member = find(object, key);
  if (member == nullptr || member->is_null()) return std::nullopt;
  if (!member->is_number()) wrong_type(*member, "f64");
  return member->get<double>();
}

std::int64_t int64(const json& object, const char* key) { return as_int64(required(object, key)); }

std::string text_or(const json& object, const char* key, std::string fallback) {
  const json* member = find(object, key);
  return member == nullptr ? std::move(fallback) : as_text(*member);
}

std::int64_t int64_or(const json& object, const char* key, std::int64_t fallback) {
  const json* member = find(object, key);
  return member == nullptr ? fallback : as_int64(*member);
}

const json* opt_array(const json& object, const char* key) {
  const json* member = find(object, key);
  if (member == nullptr || member->is_null()) return nullptr;
  if (!member->is_array()) wrong_type(*member, "a sequence");
  return member;
}

json value_or(const json& object, const char* key, json fallback) {
  const json* member = find(object, key);
  return member == nullptr ? std::move(fallback) : *member;
}

}  // namespace korvane::fields
