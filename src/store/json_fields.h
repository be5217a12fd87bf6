#pragma once
// Reading a record the interface sends, from a table of its members. A member of the wrong
// type, or a required one that is missing, throws std::invalid_argument with the text the user
// reads ("missing field `runId`", "invalid type: a string, expected i64"), which the command
// table turns into the command's error.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvane::fields {

// One member of a record and the field it fills. What an absent or null member does follows
// from the field's type: a plain text or integer is required; an optional one reads absent
// and null as none; a JSON value keeps the field's value when absent and reads null as null;
// an optional list reads absent and null as none.
class Member {
 public:
  Member(const char* key, std::string& field);
  Member(const char* key, std::int64_t& field);
  Member(const char* key, std::optional<std::string>& field);
  Member(const char* key, std::optional<std::int64_t>& field);
  Member(const char* key, std::optional<double>& field);
  Member(const char* key, nlohmann::json& field);
  template <class T>
  Member(const char* key, std::optional<std::vector<T>>& field)
      : key_(key), read_([&field](const nlohmann::json* member) {
          if (member == nullptr || member->is_null()) return field.reset();
          require_array(*member);
          field = member->get<std::vector<T>>();
        }) {}

  // A text or integer member that keeps the field's value when absent; null is refused.
  static Member keep_if_absent(const char* key, std::string& field);
  static Member keep_if_absent(const char* key, std::int64_t& field);

  const char* key() const { return key_; }
  void read(const nlohmann::json* member) const { read_(member); }

 private:
  using Reader = std::function<void(const nlohmann::json*)>;
  Member(const char* key, Reader read) : key_(key), read_(std::move(read)) {}
  static void require_array(const nlohmann::json& value);

  const char* key_;
  Reader read_;
};

// Reads every member of the table from `value`, which must be a JSON object (`record` names
// the record type in the text); keys outside the table are ignored.
void read_members(const nlohmann::json& value, std::string_view record, std::initializer_list<Member> members);

}  // namespace korvane::fields
