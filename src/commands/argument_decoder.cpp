/*
 * Turns a call's argument text into the typed values that a command declares. `parse_arguments`
 * reads the JSON once and, through a parse callback, notes repeated keys that the finished value
 * no longer shows. `decode_parameters` then walks the declared parameters, taking each from the
 * application state, the call or the JSON, and fills the context. Converters report a wrong value
 * by throwing `Mismatch`, which `decode_parameters` catches and turns into an error text with key
 * and command. It stops at the first failure, leaving earlier parameters in the context.
 */
#include "commands/argument_decoder.h"

#include <limits>
#include <set>
#include <vector>

#include "util/utf8.h"

namespace korvane {
namespace {

using nlohmann::json;

// Carries just the detail of a failed conversion; key and command name are added where it is
// caught. It does not derive from `std::exception`, so handlers for that type do not catch it.
struct Mismatch {
  std::string text;
};

[[noreturn]] void mismatch(const json& value, std::string_view expected) {
  throw Mismatch{"invalid type: " + json_type_description(value) + ", expected " + std::string(expected)};
}

std::string to_text(const json& v) {
  if (!v.is_string()) mismatch(v, "a string");
  return v.get<std::string>();
}

bool to_bool(const json& v) {
  if (!v.is_boolean()) mismatch(v, "a boolean");
  return v.get<bool>();
}

// One element that is not a string refuses the whole list.
std::vector<std::string> to_texts(const json& v) {
  if (!v.is_array()) mismatch(v, "a sequence");
  std::vector<std::string> out;
  out.reserve(v.size());
  for (const auto& item : v) out.push_back(to_text(item));
  return out;
}

// Whole numbers only: a fraction or an exponent reads as floating point and is refused.
std::uint64_t to_unsigned(const json& v, std::uint64_t max, std::string_view kind) {
  // The JSON library counts unsigned numbers as integers too, so this test comes first. Parsed
  // text gives unsigned for 5 and signed for -5. As a u16, 70000 fails here as an invalid value,
  // while 1.0 matches neither branch and is an invalid type.
  if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    if (n <= max) return n;
    throw Mismatch{"invalid value: integer `" + v.dump() + "`, expected " + std::string(kind)};
  }
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    if (n >= 0 && static_cast<std::uint64_t>(n) <= max) return static_cast<std::uint64_t>(n);
    throw Mismatch{"invalid value: integer `" + v.dump() + "`, expected " + std::string(kind)};
  }
  mismatch(v, kind);
}

std::int64_t to_signed(const json& v) {
  if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    // Larger values would turn negative in the cast.
    if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return static_cast<std::int64_t>(n);
    throw Mismatch{"invalid value: integer `" + v.dump() + "`, expected i64"};
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  mismatch(v, "i64");
}

// `std::any` gives back just the exact type stored, so the optional kinds wrap a present value in
// the same optional type that `absent` returns empty.
std::any convert(const Param& p, const json& v) {
  switch (p.kind) {
    case Param::Kind::Text: return to_text(v);
    case Param::Kind::OptText: return std::optional<std::string>(to_text(v));
    case Param::Kind::TextList: return to_texts(v);
    case Param::Kind::OptTextList: return std::optional<std::vector<std::string>>(to_texts(v));
    // Checks the outer array alone; its elements are passed on as raw JSON.
    case Param::Kind::JsonList:
      if (!v.is_array()) mismatch(v, "a sequence");
      return v;
    case Param::Kind::Bool: return to_bool(v);
    case Param::Kind::OptBool: return std::optional<bool>(to_bool(v));
    case Param::Kind::Int64: return to_signed(v);
    case Param::Kind::UInt64: return to_unsigned(v, std::numeric_limits<std::uint64_t>::max(), "u64");
    case Param::Kind::UInt16: return static_cast<std::uint16_t>(to_unsigned(v, 65535, "u16"));
    case Param::Kind::OptSize: return std::optional<std::uint64_t>(to_unsigned(v, std::numeric_limits<std::uint64_t>::max(), "usize"));
    case Param::Kind::Json: return v;
    case Param::Kind::Record:
      // The record's converter signals refusal with a standard exception, whose message becomes
      // the detail. A `Mismatch` passes through unchanged.
      try {
        return p.convert(v);
      } catch (const Mismatch&) {
        throw;
      } catch (const std::exception& e) {
        throw Mismatch{e.what()};
      }
    // State, window and raw parameters are handled in `decode_parameters` before conversion, so
    // they do not get here.
    default: throw std::logic_error("not a JSON parameter");
  }
}

// Has to agree with `absent`, whose default branch serves `OptSize`: another optional kind needs
// an entry in both.
bool is_optional(Param::Kind kind) {
  return kind == Param::Kind::OptText || kind == Param::Kind::OptTextList || kind == Param::Kind::OptBool ||
         kind == Param::Kind::OptSize;
}

std::any absent(Param::Kind kind) {
  switch (kind) {
    case Param::Kind::OptText: return std::optional<std::string>();
    case Param::Kind::OptTextList: return std::optional<std::vector<std::string>>();
    case Param::Kind::OptBool: return std::optional<bool>();
    default: return std::optional<std::uint64_t>();
  }
}

std::string invalid_args(std::string_view key, std::string_view command, const std::string& detail) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + detail;
}

// Follows the objects and arrays open while parsing and records each key given twice in one
// object: at the top level by its own name, deeper under the top-level member that holds it.
// Arguments that are not an object have no members to name.
class DuplicateKeyTracker {
 public:
  explicit DuplicateKeyTracker(ParsedArguments& out) : out_(out) {}

  // Each open value has its own key set, so the same key in two sibling objects is no duplicate.
  void open(bool object) { open_.push_back({object, {}}); }
  void close() { open_.pop_back(); }

  // In `{"a":{"x":1,"x":2},"a":3}` the second `x` is noted under member `a`, and the second `a` as
  // a duplicate member.
  void key(const std::string& key) {
    const bool fresh = open_.back().keys.insert(key).second;
    if (!open_.front().object) return;
    if (open_.size() == 1) {
      member_ = key;
      if (!fresh) out_.duplicate_members.insert(key);
    } else if (!fresh) {
      // Keeps the first repeated key of a member; later ones do not replace it.
      out_.duplicate_inside.try_emplace(member_, key);
    }
  }

 private:
  struct OpenValue {
    bool object;
    std::set<std::string> keys;  // empty for an array
  };
  ParsedArguments& out_;
  std::vector<OpenValue> open_;
  std::string member_;  // the top-level key whose value is being read
};

// The refusal for a parameter whose value is ambiguous: its own key given twice, or a key given
// twice inside its value.
std::optional<std::string> duplicate_failure(const ParsedArguments& args, std::string_view key) {
  if (args.duplicate_members.contains(key)) return "duplicate field `" + std::string(key) + "`";
  if (auto inside = args.duplicate_inside.find(key); inside != args.duplicate_inside.end())
    return "duplicate field `" + inside->second + "`";
  return std::nullopt;
}

}  // namespace

std::string json_type_description(const json& value) {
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

ParsedArguments parse_arguments(std::string_view text) {
  ParsedArguments out;
  DuplicateKeyTracker tracker(out);
  // The JSON parser rejects ill-formed UTF-8, so the text is repaired first.
  const std::string repaired = is_valid_utf8(text) ? std::string(text) : repair_utf8(text);
  auto track = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start: tracker.open(true); break;
      case json::parse_event_t::array_start: tracker.open(false); break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end: tracker.close(); break;
      case json::parse_event_t::key: tracker.key(parsed.get<std::string>()); break;
      default: break;
    }
    // Returning false would drop the value from the result; the callback just observes.
    return true;
  };
  try {
    out.value = json::parse(repaired, track);
  } catch (const json::exception&) {
    // The null left here is not an object, so optional parameters come out empty and required ones
    // are reported as missing.
    out.value = json();  // unreadable arguments count as no argument object
  }
  return out;
}

std::optional<std::string> decode_parameters(const CommandSpec& spec, const CommandCall& call,
                                             const ParsedArguments& args, CommandContext& context) {
  const std::string_view name = spec.name;
  for (const Param& p : spec.params) {
    switch (p.kind) {
      case Param::Kind::State:
        // Confirms that the state is registered; nothing is put into the context for it.
        if (!context.app().states().get(p.state))
          return "state not managed for field `" + std::string(p.key) + "` on command `" + std::string(name) +
                 "`. You must call `.manage()` before using this command";
        continue;
      case Param::Kind::Window:
        if (!call.window_label) return "command `" + std::string(name) + "` must be called from a window";
        context.set_window(*call.window_label);
        continue;
      case Param::Kind::Raw:
        context.set_raw(call.raw.value_or(RawRequest{}));
        continue;
      default: break;
    }
    // Reached by parameters that need JSON, optional ones included, so a bytes payload fails on
    // the first of them.
    if (call.raw)
      return invalid_args(p.key, name, "command " + std::string(name) + " expected a value for key " +
                                           std::string(p.key) + " but the IPC call used a bytes payload");
    // Comes before the lookup because the parsed object holds a single value per key. Repeated
    // keys under members that the command does not declare refuse nothing.
    if (auto duplicate = duplicate_failure(args, p.key)) return invalid_args(p.key, name, *duplicate);
    const json* member = nullptr;
    if (args.value.is_object()) {
      auto found = args.value.find(p.key);
      if (found != args.value.end()) member = &*found;
    }
    // For optional kinds null means absent. For the others null goes on to `convert`, where `Json`
    // accepts it and `Text`, for example, refuses it.
    if (is_optional(p.kind) && (member == nullptr || member->is_null())) {
      context.put(p.key, absent(p.kind));
      continue;
    }
    if (member == nullptr)
      return invalid_args(p.key, name, "command " + std::string(name) + " missing required key " + std::string(p.key));
    try {
      context.put(p.key, convert(p, *member));
    } catch (const Mismatch& m) {
      return invalid_args(p.key, name, m.text);
    }
  }
  return std::nullopt;
}

}  // namespace korvane
