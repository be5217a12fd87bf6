/*
 * Checks an id byte by byte and words the refusal of a bad one.
 */
#include "store/conversation_id.h"

#include <nlohmann/json.hpp>

namespace korvane {

bool is_valid_conversation_id(std::string_view id) {
  if (id.size() < 8 || id.size() > 64) return false;
  for (char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::optional<std::string> conversation_id_violation(std::string_view id) {
  if (is_valid_conversation_id(id)) return std::nullopt;
  // The JSON dump supplies the quotes and escapes; its replace handler keeps invalid UTF-8 from
  // throwing.
  const std::string quoted = nlohmann::json(std::string(id)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return "identificação de conversa inválida: " + quoted;
}

}  // namespace korvane
