// git's output as the readers take it: porcelain v2 status, the branch refs with their
// tracking text, the remote settings, log records with decorations and trailers, a commit's
// name-status list, the stash list, and the hunk-revert input. The first byte picks the reader.
#include "fuzz_input.h"
#include "git/branches_reader.h"
#include "git/diff_reader.h"
#include "git/git_runner.h"
#include "git/git_text.h"
#include "git/hunk_revert.h"
#include "git/log_reader.h"
#include "git/status_reader.h"
#include "util/sha256.h"

using namespace korvane;

namespace {

// The lines of `text`, each with its line feed (the last may lack one), written here from the
// reader's own description to check the revert against.
std::vector<std::string_view> reference_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return lines;
}

std::string joined(const std::vector<std::string_view>& lines, std::uint64_t from, std::uint64_t to) {
  std::string out;
  for (std::uint64_t i = from; i < to && i < lines.size(); ++i) out += lines[i];
  return out;
}

void hunk_revert(fuzz::FuzzInput& input) {
  Hunk hunk;
  hunk.from_a = input.byte() % 16;
  hunk.to_a = hunk.from_a + input.byte() % 8;
  hunk.from_b = input.byte() % 16;
  hunk.to_b = hunk.from_b + input.byte() % 8;
  const bool matching_hash = input.byte() % 4 != 0;
  const std::string index_text(input.until('\0'));
  const std::string working_text(input.rest());
  const auto index_lines = reference_lines(index_text);
  const auto working_lines = reference_lines(working_text);
  hunk.expected_sha256 = matching_hash ? sha256_hex(joined(working_lines, hunk.from_b, hunk.to_b)) : std::string(64, 'a');
  const bool in_range = hunk.to_a <= index_lines.size() && hunk.to_b <= working_lines.size();
  try {
    const std::string result = apply_hunk_revert(index_text, working_text, hunk, "f.txt");
    KORVANE_FUZZ_CHECK(in_range && matching_hash);
    KORVANE_FUZZ_CHECK(result == joined(working_lines, 0, hunk.from_b) + joined(index_lines, hunk.from_a, hunk.to_a) +
                                     joined(working_lines, hunk.to_b, working_lines.size()));
  } catch (const GitError&) {
    KORVANE_FUZZ_CHECK(!in_range || !matching_hash);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  switch (input.byte() % 8) {
    case 0: (void)parse_status(input.rest()).to_json(); break;
    case 1: {
      const std::string_view current = input.until('\n');
      for (const auto& detail : parse_refs(input.rest(), std::string(current)).details) (void)detail;
      break;
    }
    case 2: {
      BranchDetail detail;
      const std::string_view upstream = input.until('\n');
      const std::string_view upstream_short = input.until('\n');
      apply_track(detail, upstream, upstream_short, input.rest());
      KORVANE_FUZZ_CHECK(detail.upstream.has_value() == detail.ahead.has_value());
      KORVANE_FUZZ_CHECK(detail.ahead.has_value() == detail.behind.has_value());
      break;
    }
    case 3: {
      const RemoteSettings settings = parse_remote_settings(input.rest());
      (void)pick_publish_remote(settings.remotes, settings.push_default);
      break;
    }
    case 4:
      for (const auto& entry : parse_log_records(input.rest())) (void)entry.to_json();
      break;
    case 5: {
      LogEntry entry;
      parse_decorations(input.rest(), entry);
      break;
    }
    case 6: (void)to_json(parse_name_status(input.rest())); break;
    case 7:
      if (input.byte() % 2 == 0) {
        (void)collect_lines(decode(input.rest()));
      } else {
        hunk_revert(input);
      }
      break;
  }
  return 0;
}
