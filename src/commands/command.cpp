/*
 * Supplies the working parts of the command interface: header lookup in raw requests, deferred
 * replies, JSON answers and the builders for parameter declarations. The builders record a kind
 * and a key, which the argument decoder later acts on; a record also carries its converter.
 */
#include "commands/command.h"

#include <atomic>
#include <cctype>

namespace korvane {

std::optional<std::string> RawRequest::header(std::string_view name) const {
  // The casts matter because `tolower` is undefined for negative char values.
  const auto same = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
        return false;
    return true;
  };
  for (const auto& [key, value] : headers) {
    if (!same(key, name)) continue;
    // The first header with the name decides: if its value holds anything but tabs and printable
    // ASCII, the answer is nothing, and later headers of that name are not tried.
    for (unsigned char c : value)
      if (c != '\t' && (c < 0x20 || c > 0x7E)) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

// The first call wraps the reply and later calls return copies of that wrapper. They share one
// flag, and `exchange` lets a single caller through even across threads, so further answers are
// dropped.
std::function<void(CommandAnswer)> CommandContext::answer_later() {
  if (!answers_later_) {
    answers_later_ = true;
    auto answered = std::make_shared<std::atomic<bool>>(false);
    reply_ = [reply = std::move(reply_), answered](CommandAnswer answer) {
      if (!answered->exchange(true) && reply) reply(std::move(answer));
    };
  }
  return reply_;
}

CommandAnswer CommandAnswer::json(const nlohmann::json& value) { return {Kind::Json, json_text(value)}; }
CommandAnswer CommandAnswer::json(const nlohmann::ordered_json& value) { return {Kind::Json, json_text(value)}; }

namespace param {
namespace {
Param plain(Param::Kind kind, std::string_view key) { return Param{kind, key, {}, nullptr, nullptr}; }
}  // namespace

Param text(std::string_view key) { return plain(Param::Kind::Text, key); }
Param opt_text(std::string_view key) { return plain(Param::Kind::OptText, key); }
Param texts(std::string_view key) { return plain(Param::Kind::TextList, key); }
Param opt_texts(std::string_view key) { return plain(Param::Kind::OptTextList, key); }
Param json_list(std::string_view key) { return plain(Param::Kind::JsonList, key); }
Param boolean(std::string_view key) { return plain(Param::Kind::Bool, key); }
Param opt_boolean(std::string_view key) { return plain(Param::Kind::OptBool, key); }
Param int64(std::string_view key) { return plain(Param::Kind::Int64, key); }
Param uint64(std::string_view key) { return plain(Param::Kind::UInt64, key); }
Param uint16(std::string_view key) { return plain(Param::Kind::UInt16, key); }
Param opt_size(std::string_view key) { return plain(Param::Kind::OptSize, key); }
Param json(std::string_view key) { return plain(Param::Kind::Json, key); }
Param window() { return plain(Param::Kind::Window, {}); }
Param raw() { return plain(Param::Kind::Raw, {}); }

// Refuses null and passes other JSON on unconverted; `type_name` is stored but not checked here.
// The decoder turns the exception into the call's error text.
Param pending_record(std::string_view key, std::string_view type_name) {
  return Param{Param::Kind::Record, key, type_name, [](const nlohmann::json& value) {
                 if (value.is_null()) throw std::invalid_argument("invalid type: null, expected " + std::string("a record"));
                 return std::any(value);
               }};
}
}  // namespace param

}  // namespace korvane
