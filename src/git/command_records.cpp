/*
 * Turns JSON values into the enums and the hunk that git commands take, through overloads that the
 * JSON library finds by argument type. Matching is strict: names are compared exactly, and a
 * missing key or wrong type throws with the offending key or value in the text.
 */
#include "git/command_records.h"

#include <stdexcept>
#include <string>

namespace korvane {
namespace {

std::uint64_t unsigned_field(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) throw std::invalid_argument(std::string("missing field `") + key + "`");
  if (it->is_number_unsigned()) return it->get<std::uint64_t>();
  // A whole number can also be stored as signed, so it is accepted when not negative. The number 3
  // passes, while -1, 3.0 and the string "3" are refused.
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return it->get<std::uint64_t>();
  throw std::invalid_argument(std::string("invalid value for `") + key + "`: " + it->dump() + ", expected u64");
}

}  // namespace

void from_json(const nlohmann::json& value, DiffMode& mode) {
  const char* expected = "expected one of `unstaged`, `staged`, `untracked`";
  // The type is checked first so that get_ref cannot throw the library's own exception instead.
  if (!value.is_string()) throw std::invalid_argument("invalid type: " + value.dump() + ", " + expected);
  const auto& text = value.get_ref<const std::string&>();
  if (text == "unstaged") mode = DiffMode::Unstaged;
  else if (text == "staged") mode = DiffMode::Staged;
  else if (text == "untracked") mode = DiffMode::Untracked;
  else throw std::invalid_argument("unknown variant `" + text + "`, " + expected);
}

// Works like the DiffMode overload; `step` is assigned only on a match.
void from_json(const nlohmann::json& value, DeleteStep& step) {
  const char* expected = "expected one of `remote`, `local`, `all`";
  if (!value.is_string()) throw std::invalid_argument("invalid type: " + value.dump() + ", " + expected);
  const auto& text = value.get_ref<const std::string&>();
  if (text == "remote") step = DeleteStep::Remote;
  else if (text == "local") step = DeleteStep::Local;
  else if (text == "all") step = DeleteStep::All;
  else throw std::invalid_argument("unknown variant `" + text + "`, " + expected);
}

void from_json(const nlohmann::json& value, Hunk& hunk) {
  if (!value.is_object()) throw std::invalid_argument("invalid type: " + value.dump() + ", expected struct Hunk");
  // Fields are filled one by one, so a throw midway leaves the hunk partly set. The order of the
  // ranges is not compared here.
  hunk.from_a = unsigned_field(value, "from_a");
  hunk.to_a = unsigned_field(value, "to_a");
  hunk.from_b = unsigned_field(value, "from_b");
  hunk.to_b = unsigned_field(value, "to_b");
  const auto sha = value.find("expected_sha256");
  if (sha == value.end()) throw std::invalid_argument("missing field `expected_sha256`");
  if (!sha->is_string()) throw std::invalid_argument("invalid type for `expected_sha256`: " + sha->dump() + ", expected a string");
  // Any string is taken as it is; its length and digits are not checked here.
  hunk.expected_sha256 = sha->get<std::string>();
}

}  // namespace korvane
