/*
 * Serialises both kinds of JSON value without line breaks and without the exception that invalid
 * UTF-8 raises by default.
 */
#include "shell/app_handle.h"

namespace korvane {

std::string json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string json_text(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace korvane
