#pragma once
// Pages of the commit history of HEAD, with decorations, the Korvane-* trailers and whether
// each commit is already on the current branch's upstream.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvane {

struct LogRef {
  enum class Kind { Local, Remote, Tag };
  std::string name;
  Kind kind;
};

struct CommitTrailers {
  std::optional<std::string> phase, card, spec;
};

struct LogEntry {
  std::string hash, message, author, date;
  std::vector<LogRef> refs;
  bool head = false;
  std::string head_branch;  // the branch HEAD points to, when `head` and git names one (not answered)
  std::vector<std::string> parents;
  CommitTrailers trailers;
  bool in_upstream = false;

  nlohmann::ordered_json to_json() const;
};

// Parses log output written with the fields separated by U+001F, records ended by U+001E and
// several values of one trailer separated by U+001D.
std::vector<LogEntry> parse_log_records(std::string_view text);

// The decorations of one commit (git's %D with --decorate=full): its refs sorted local,
// remote, tag and by name, whether HEAD points at it and the branch it points through. Remote
// HEAD pointers give no ref.
void parse_decorations(std::string_view decorations, LogEntry& entry);

// A page of HEAD's history, newest first: `limit` entries (20 when absent, 1 for 0) after
// `skip`. Empty in a repository without commits.
std::vector<LogEntry> read_log(const std::string& root, std::optional<std::uint64_t> limit,
                               std::optional<std::uint64_t> skip);

}  // namespace korvane
