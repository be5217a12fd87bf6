/*
 * Fills the options of a terminal from JSON, throwing at the first field that does not fit. A null
 * optional field counts as absent, while `cwd` must be present and a string.
 */
#include "pty/open_options.h"

#include <stdexcept>

namespace korvane {
namespace {

[[noreturn]] void refuse(const std::string& field, const std::string& expected) {
  throw std::invalid_argument("invalid type for field `" + field + "`, expected " + expected);
}

std::string string_field(const nlohmann::json& value, const std::string& field) {
  if (!value.is_string()) refuse(field, "a string");
  return value.get<std::string>();
}

std::optional<std::uint16_t> size_field(const nlohmann::json& record, const std::string& field) {
  auto found = record.find(field);
  if (found == record.end() || found->is_null()) return std::nullopt;
  // The range is checked on 64 bits before narrowing: 0 and 65535 pass, 65536 and -1 are refused,
  // and so is 80.0, which is stored as a floating-point number.
  if (!found->is_number_integer() || found->get<std::int64_t>() < 0 || found->get<std::int64_t>() > 65535)
    refuse(field, "u16");
  return static_cast<std::uint16_t>(found->get<std::int64_t>());
}

}  // namespace

void from_json(const nlohmann::json& value, PtyOpenOptions& options) {
  if (!value.is_object()) throw std::invalid_argument("invalid type: expected struct PtyOpenOptions");
  auto cwd = value.find("cwd");
  if (cwd == value.end()) throw std::invalid_argument("missing field `cwd`");
  options.cwd = string_field(*cwd, "cwd");
  if (auto cmd = value.find("cmd"); cmd != value.end() && !cmd->is_null()) options.cmd = string_field(*cmd, "cmd");
  if (auto extra = value.find("envExtra"); extra != value.end() && !extra->is_null()) {
    if (!extra->is_object()) refuse("envExtra", "a map");
    // Unlike a null `envExtra`, a null value inside the map is refused, since each entry must be a
    // string.
    for (const auto& [name, text] : extra->items()) options.env_extra[name] = string_field(text, "envExtra");
  }
  options.cols = size_field(value, "cols");
  options.rows = size_field(value, "rows");
}

}  // namespace korvane
