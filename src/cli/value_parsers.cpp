/*
 * Converts argument texts to numbers, model names and run references, answering a refusal message
 * on failure. The integer parsers share one digit loop that detects 64-bit overflow, and the
 * narrower ranges are checked on its result.
 */
#include "cli/value_parsers.h"

#include <limits>

#include "util/white_space.h"

namespace korvane {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// True for empty text, so callers check the length themselves.
bool all_digits(std::string_view text) {
  for (char c : text)
    if (!is_digit(c)) return false;
  return true;
}

// Bytes 0..3 "run-", digits at 4..7, a hyphen at 8, digits at 9..14.
bool has_run_id_shape(std::string_view text) {
  return text.size() == 15 && text.substr(0, 4) == "run-" && text[8] == '-' && all_digits(text.substr(4, 4)) &&
         all_digits(text.substr(9, 6));
}

}  // namespace

Result<std::uint64_t> parse_positive_int(const std::string& text) {
  const std::string_view digits = trim_white_space(text);
  std::uint64_t value = 0;
  bool fits = !digits.empty() && all_digits(digits);
  for (char c : digits) {
    if (!fits) break;
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so the value cannot wrap. After 1844674407370955161, a digit 5
    // still fits and gives the 64-bit maximum, while a 6 lowers the limit to 1844674407370955160
    // and is refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - d) / 10) fits = false;
    else value = value * 10 + d;
  }
  if (!fits || value == 0) return Result<std::uint64_t>::failure("`" + text + "` não é um inteiro ≥ 1");
  return value;
}

Result<std::uint64_t> parse_positive_u64(const std::string& text) { return parse_positive_int(text); }

Result<std::uint32_t> parse_positive_u32(const std::string& text) {
  auto value = parse_positive_int(text);
  if (!value) return Result<std::uint32_t>::failure(value.error());
  if (*value > std::numeric_limits<std::uint32_t>::max())
    return Result<std::uint32_t>::failure("`" + text + "` é grande demais");
  return static_cast<std::uint32_t>(*value);
}

Result<std::string> parse_model(const std::string& text) {
  if (is_blank(text) || text.front() == '-') return Result<std::string>::failure("`" + text + "` não é um modelo válido");
  return text;
}

Result<RunRef> parse_run_id(const std::string& text) {
  if (has_run_id_shape(text)) return RunRef{text};
  const std::string_view prefix = "session:";
  if (std::string_view(text).substr(0, prefix.size()) == prefix) {
    // The number's own error is dropped for the message below, which quotes the whole text. The
    // upper limit keeps the cast to a signed integer from changing the value.
    auto number = parse_positive_int(text.substr(prefix.size()));
    if (number && *number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return RunRef{static_cast<std::int64_t>(*number)};
  }
  return Result<RunRef>::failure("`" + text + "` não é `run-MMDD-HHMMSS` nem `session:<n>`");
}

}  // namespace korvane
