/*
 * Builds the text of log lines: a UTC time stamp, a prefix around it, and messages split so that
 * each line carries the prefix. The stamp is written into a caller's buffer without allocating,
 * which lets the crash report share it with the ordinary log.
 */
#include "log/log_format.h"

#include "util/civil_date.h"

namespace korvane {
namespace {

// Appends `value` in decimal with at least `width` digits.
std::size_t put_number(char* out, std::size_t at, std::uint64_t value, int width) {
  // Twenty digits hold the largest 64-bit value. They are gathered from the last to the first and
  // copied out reversed: 7 with width 2 becomes "07".
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (n < width) digits[n++] = '0';
  while (n > 0) out[at++] = digits[--n];
  return at;
}

}  // namespace

std::size_t write_log_timestamp(std::uint64_t unix_secs, char (&out)[kTimestampCapacity]) {
  const CivilDate date = civil_from_days(unix_secs / 86400);
  // For 90061 seconds, one whole day leaves 3661, which is written as 01:01:01.
  const std::uint64_t of_day = unix_secs % 86400;
  std::size_t at = put_number(out, 0, date.year, 4);
  out[at++] = '-';
  at = put_number(out, at, date.month, 2);
  out[at++] = '-';
  at = put_number(out, at, date.day, 2);
  out[at++] = 'T';
  at = put_number(out, at, of_day / 3600, 2);
  out[at++] = ':';
  at = put_number(out, at, of_day / 60 % 60, 2);
  out[at++] = ':';
  at = put_number(out, at, of_day % 60, 2);
  out[at++] = 'Z';
  // The length is the answer because no NUL is written.
  return at;
}

std::string log_timestamp(std::uint64_t unix_secs) {
  char buffer[kTimestampCapacity];
  return std::string(buffer, write_log_timestamp(unix_secs, buffer));
}

std::string log_prefix(std::uint64_t unix_secs, std::uint32_t pid, LaunchOrigin origin) {
  return log_timestamp(unix_secs) + " [pid " + std::to_string(pid) + "] [" + std::string(launch_origin_name(origin)) + "]";
}

std::string format_log_text(std::string_view prefix, std::string_view message) {
  std::string text;
  std::size_t start = 0;
  // The body runs at least once, so an empty message still gives a line with the prefix alone.
  // "a\n\nb\n" gives three lines, the middle one only the prefix.
  do {
    std::size_t end = message.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = message.size();
    std::string_view line = message.substr(start, end - start);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    text.append(prefix);
    if (!line.empty()) text.append(" ").append(line);
    text.push_back('\n');
    start = end + 1;
    if (last) break;
  } while (start < message.size());
  return text;
}

std::string log_flatten(std::string_view text) {
  std::string flat(text);
  for (char& c : flat)
    if (c == '\r' || c == '\n') c = ' ';
  return flat;
}

}  // namespace korvane
