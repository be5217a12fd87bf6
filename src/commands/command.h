#pragma once
// The vocabulary every command shares: how a host hands a call in, how a command declares
// its parameters, and how its body reads them and answers.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/app_handle.h"

namespace korvane {

// A raw-body call's bytes and request headers, as they came.
struct RawRequest {
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;

  // The value of a header, names compared without letter case; a value that is not printable
  // ASCII (tab allowed) counts as absent.
  std::optional<std::string> header(std::string_view name) const;
};

// The one answer of a handled call.
struct CommandAnswer {
  enum class Kind { Json, Bytes, Error };
  Kind kind = Kind::Json;
  std::string data;  // JSON text, raw bytes, or the error text (not JSON-encoded)

  static CommandAnswer json(const nlohmann::json& value);
  static CommandAnswer json(const nlohmann::ordered_json& value);
  static CommandAnswer null() { return {Kind::Json, "null"}; }
  static CommandAnswer bytes(std::string raw) { return {Kind::Bytes, std::move(raw)}; }
  static CommandAnswer error(std::string text) { return {Kind::Error, std::move(text)}; }
  bool ok() const { return kind != Kind::Error; }
};

// A call as a host hands it to the command table.
struct CommandCall {
  std::string name;
  std::optional<std::string> json_args;     // the argument object as JSON text (page calls)
  std::optional<RawRequest> raw;            // set instead for a raw-body call
  std::optional<std::string> window_label;  // none when the caller is not a window's page
  std::function<void(CommandAnswer)> reply; // called exactly once for a handled call
};

enum class CommandMode { Sync, Async };

// One declared parameter of a command.
struct Param {
  enum class Kind {
    Text, OptText, TextList, OptTextList, JsonList, Bool, OptBool, Int64, UInt64, UInt16, OptSize, Json,
    Record, State, Window, Raw
  };
  Kind kind;
  std::string_view key;        // argument key; for a state, the key its error text names
  std::string_view type_name;  // record or state type, for the golden list
  // Record: converts the JSON value, throwing with a description when it does not fit.
  std::function<std::any(const nlohmann::json&)> convert;
  const void* state = nullptr;  // State: the registry kind
};

namespace param {
Param text(std::string_view key);
Param opt_text(std::string_view key);
Param texts(std::string_view key);
Param opt_texts(std::string_view key);
Param json_list(std::string_view key);
Param boolean(std::string_view key);
Param opt_boolean(std::string_view key);
Param int64(std::string_view key);
Param uint64(std::string_view key);
Param uint16(std::string_view key);
Param opt_size(std::string_view key);
Param json(std::string_view key);
Param window();
Param raw();

// A named record or enumeration, converted with nlohmann's from_json for T.
template <class T>
Param record(std::string_view key, std::string_view type_name) {
  return Param{Param::Kind::Record, key, type_name,
               [](const nlohmann::json& value) { return std::any(value.get<T>()); }};
}
// A record whose owner is not built yet: any value but null passes, kept as JSON.
Param pending_record(std::string_view key, std::string_view type_name);

template <class T>
Param state(std::string_view key, std::string_view type_name) {
  return Param{Param::Kind::State, key, type_name, nullptr, state_kind<T>()};
}
}  // namespace param

// What a body sees: the application and its decoded arguments by key.
class CommandContext {
 public:
  CommandContext(AppHandle& app, std::string_view command) : app_(app), command_(command) {}

  AppHandle& app() { return app_; }
  std::string_view command() const { return command_; }

  const std::string& text(std::string_view key) const { return get<std::string>(key); }
  const std::optional<std::string>& opt_text(std::string_view key) const { return get<std::optional<std::string>>(key); }
  const std::vector<std::string>& texts(std::string_view key) const { return get<std::vector<std::string>>(key); }
  const std::optional<std::vector<std::string>>& opt_texts(std::string_view key) const {
    return get<std::optional<std::vector<std::string>>>(key);
  }
  const nlohmann::json& json(std::string_view key) const { return get<nlohmann::json>(key); }
  bool boolean(std::string_view key) const { return get<bool>(key); }
  std::optional<bool> opt_boolean(std::string_view key) const { return get<std::optional<bool>>(key); }
  std::int64_t int64(std::string_view key) const { return get<std::int64_t>(key); }
  std::uint64_t uint64(std::string_view key) const { return get<std::uint64_t>(key); }
  std::uint16_t uint16(std::string_view key) const { return get<std::uint16_t>(key); }
  std::optional<std::uint64_t> opt_size(std::string_view key) const { return get<std::optional<std::uint64_t>>(key); }
  template <class T>
  const T& record(std::string_view key) const { return get<T>(key); }
  template <class T>
  std::shared_ptr<T> state() const { return app_.state<T>(); }
  const std::string& window() const { return window_; }
  const RawRequest& raw() const { return raw_; }

  // For a body whose answer is decided by work it hands off (so that a synchronous command
  // never waits on the main thread): takes over the call's reply, which the work must call
  // once. The body's own return value is then not answered. Further replies are ignored.
  std::function<void(CommandAnswer)> answer_later();
  bool answers_later() const { return answers_later_; }

  // Filled by the command table while decoding.
  void put(std::string_view key, std::any value) { values_.emplace_back(key, std::move(value)); }
  void set_window(std::string label) { window_ = std::move(label); }
  void set_raw(RawRequest raw) { raw_ = std::move(raw); }
  void set_reply(std::function<void(CommandAnswer)> reply) { reply_ = std::move(reply); }

 private:
  template <class T>
  const T& get(std::string_view key) const {
    for (const auto& [k, v] : values_)
      if (k == key) return std::any_cast<const T&>(v);
    throw std::logic_error("argument not declared: " + std::string(key));
  }

  AppHandle& app_;
  std::string_view command_;
  std::vector<std::pair<std::string_view, std::any>> values_;
  std::string window_;
  RawRequest raw_;
  std::function<void(CommandAnswer)> reply_;
  bool answers_later_ = false;
};

using CommandBody = std::function<CommandAnswer(CommandContext&)>;

// A command entry, fixed when the program is built. A command without a body is not built
// yet and answers "não implementado: <name>" before decoding anything.
struct CommandSpec {
  std::string_view name;
  CommandMode mode;
  std::vector<Param> params;
  CommandBody body;
};

}  // namespace korvane
