#include "sidecar/core_line.h"

#include <cstring>
#include <optional>

#include <simdjson.h>

namespace korvane {

namespace {

using simdjson::dom::element;

// The parser and padded copy kept between lines hold buffers for lines up to this size; a longer
// line gets a parser and a copy of its own, freed with the next line, so one huge line pins no
// memory for good.
constexpr std::size_t kKeptCapacity = 256 * 1024;

// Integers beyond 64 bits are read again as doubles only in lines up to this size: the second
// reading copies the line and reads each such integer through the slow exact path.
constexpr std::size_t kMaxLineWithHugeIntegers = 1024 * 1024;

class LineParser {
 public:
  simdjson::simdjson_result<element> parse(std::string_view text) {
    large_.reset();
    if (padded_.capacity() > kKeptCapacity + simdjson::SIMDJSON_PADDING) std::string().swap(padded_);
    simdjson::dom::parser& parser = text.size() <= kKeptCapacity ? kept_ : large_.emplace();
    padded_.assign(text);
    padded_.append(simdjson::SIMDJSON_PADDING, '\0');
    return parser.parse(padded_.data(), text.size(), false);
  }

  std::size_t held_bytes() const {
    return padded_.capacity() + kept_.capacity() + (large_ ? large_->capacity() : 0);
  }

 private:
  simdjson::dom::parser kept_{kKeptCapacity};
  std::optional<simdjson::dom::parser> large_;
  std::string padded_;
};

LineParser& this_thread_parser() {
  thread_local LineParser parser;
  return parser;
}

// A copy of `line` in which every integer outside strings is written with a fraction: the
// parser then reads an integer beyond 64 bits as the double it is, as JSON.parse does, where it
// refuses it otherwise. Whether the text is JSON does not change.
std::string integers_as_fractions(std::string_view line) {
  std::string out;
  out.reserve(line.size() + 32);
  auto is_digit = [&](std::size_t at) { return at < line.size() && line[at] >= '0' && line[at] <= '9'; };
  std::size_t at = 0;
  while (at < line.size()) {
    const char c = line[at];
    if (c == '"') {
      std::size_t end = at + 1;
      while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
      end = std::min(end + 1, line.size());
      out.append(line.substr(at, end - at));
      at = end;
    } else if (c == '-' || is_digit(at)) {
      std::size_t end = at + 1;
      while (is_digit(end)) ++end;
      const bool has_fraction_or_exponent = end < line.size() && (line[end] == '.' || line[end] == 'e' || line[end] == 'E');
      out.append(line.substr(at, end - at));
      if (!has_fraction_or_exponent) out += ".0";
      at = end;
      while (at < line.size() && (is_digit(at) || line[at] == '.' || line[at] == 'e' || line[at] == 'E' || line[at] == '+' || line[at] == '-'))
        out += line[at++];
    } else {
      out += c;
      ++at;
    }
  }
  return out;
}

std::optional<std::string_view> text_of(element value) {
  std::string_view text;
  if (value.get(text) != simdjson::SUCCESS) return std::nullopt;
  return text;
}

// `run` of a run.state: an object whose `meta` object holds the run's id and process id. Later
// duplicates of a key win, as they do for JSON.parse.
void read_run_meta(element run, CoreMessage& message) {
  message.run_meta_run.reset();
  message.run_meta_pid.reset();
  simdjson::dom::object run_object;
  if (run.get(run_object) != simdjson::SUCCESS) return;
  for (auto [key, value] : run_object) {
    if (key != "meta") continue;
    message.run_meta_run.reset();
    message.run_meta_pid.reset();
    simdjson::dom::object meta;
    if (value.get(meta) != simdjson::SUCCESS) continue;
    for (auto [meta_key, meta_value] : meta) {
      if (meta_key == "run") message.run_meta_run = text_of(meta_value);
      else if (meta_key == "pid") message.run_meta_pid = text_of(meta_value);
    }
  }
}

CoreMessage fields_of(element root) {
  CoreMessage message;
  simdjson::dom::object object;
  if (root.get(object) != simdjson::SUCCESS) return message;
  for (auto [key, value] : object) {
    if (key == "type") message.type = text_of(value);
    else if (key == "project") message.project = text_of(value);
    else if (key == "sessionId") message.session_id = text_of(value);
    else if (key == "session_id") message.assistant_session_id = text_of(value);
    else if (key == "command") message.command = text_of(value);
    else if (key == "status") message.status = text_of(value);
    else if (key == "context") message.context = text_of(value);
    else if (key == "run") {
      message.run = text_of(value);
      read_run_meta(value, message);
    } else if (key == "is_error") {
      bool flag = false;
      message.is_error = value.get(flag) == simdjson::SUCCESS && flag;
    }
  }
  return message;
}

// In an object literal, script text's reading of JSON, `__proto__` sets the prototype instead of
// a member: the page would read through it what the backend never saw.
bool holds_proto_key(element value) {
  if (simdjson::dom::object object; value.get(object) == simdjson::SUCCESS) {
    for (auto [key, member] : object)
      if (key == "__proto__" || holds_proto_key(member)) return true;
  } else if (simdjson::dom::array array; value.get(array) == simdjson::SUCCESS) {
    for (element item : array)
      if (holds_proto_key(item)) return true;
  }
  return false;
}

}  // namespace

Result<CoreMessage> read_core_line(std::string_view line) {
  LineParser& parser = this_thread_parser();
  auto root = parser.parse(line);
  if (root.error() == simdjson::NUMBER_ERROR) {
    if (line.size() > kMaxLineWithHugeIntegers)
      return Failure{"linha longa demais com inteiros além de 64 bits: lê-la custaria demais"};
    root = parser.parse(integers_as_fractions(line));
  }
  if (root.error() != simdjson::SUCCESS) return Failure{simdjson::error_message(root.error())};
  if (holds_proto_key(root.value_unsafe())) return Failure{"a chave __proto__ não é aceita"};
  return fields_of(root.value_unsafe());
}

std::size_t core_line_reader_bytes() { return this_thread_parser().held_bytes(); }

void make_page_safe(std::string& line) {
  for (std::size_t at = line.find('\r'); at != std::string::npos; at = line.find('\r', at + 1)) line[at] = ' ';
  std::size_t at = line.find("\xE2\x80");
  if (at == std::string::npos) return;
  std::string safe;
  safe.reserve(line.size() + 16);
  std::size_t copied = 0;
  for (; at != std::string::npos; at = line.find("\xE2\x80", at + 2)) {
    if (at + 2 >= line.size() || (line[at + 2] != '\xA8' && line[at + 2] != '\xA9')) continue;
    safe.append(line, copied, at - copied);
    safe += line[at + 2] == '\xA8' ? "\\u2028" : "\\u2029";
    copied = at + 3;
  }
  if (copied == 0) return;
  safe.append(line, copied);
  line = std::move(safe);
}

}  // namespace korvane
