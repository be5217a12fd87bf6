/*
 * Runs git status and sorts its NUL-separated porcelain v2 records into the lists of a GitStatus,
 * which can then be written as JSON. `read_status` does the run and its timing, while
 * `parse_status` works on text alone and needs no repository. A record is recognised by its
 * one-character first field, and its path is whatever follows a fixed number of fields, so blanks
 * in a path survive.
 */
#include "git/status_reader.h"

#include <chrono>

#include "git/git_runner.h"
#include "git/git_text.h"
#include "git/index_refresh.h"
#include "git/repo_guards.h"

namespace korvane {
namespace {

// The rest of a record after `skip` blank-separated fields: the path, blanks kept.
std::optional<std::string_view> field_from(std::string_view rest, int skip) {
  for (int i = 0; i < skip; ++i) {
    const auto blank = rest.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(blank + 1);
  }
  return rest;
}

// The two-letter state that opens a record's fields, index side first. Missing letters are filled
// with '.', git's mark for unchanged, so `add_sides` can index both positions.
std::string xy_code(std::string_view rest) {
  std::string xy(rest.substr(0, rest.find(' ')));
  if (xy.empty()) return "..";
  if (xy.size() == 1) xy += '.';
  return xy;
}

// A file changed on both sides lands in both lists: "MM" gives one staged and one unstaged entry,
// ".M" only an unstaged one.
void add_sides(GitStatus& status, const std::string& xy, const std::string& path) {
  if (xy[0] != '.') status.staged.push_back({path, change_kind_from_letter(xy[0])});
  if (xy[1] != '.') status.unstaged.push_back({path, change_kind_from_letter(xy[1])});
}

}  // namespace

nlohmann::ordered_json GitStatus::to_json() const {
  auto entries = [](const std::vector<StatusEntry>& list) {
    auto out = nlohmann::ordered_json::array();
    for (const auto& e : list) out.push_back({{"path", e.path}, {"kind", change_kind_slug(e.kind)}});
    return out;
  };
  nlohmann::ordered_json out;
  out["staged"] = entries(staged);
  out["unstaged"] = entries(unstaged);
  out["untracked"] = untracked;
  out["conflicts"] = conflicts;
  return out;
}

GitStatus parse_status(std::string_view porcelain) {
  GitStatus status;
  std::vector<std::string> items;
  for (auto piece : split_at(porcelain, '\0'))
    if (!piece.empty()) items.push_back(decode(piece));

  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string_view item = items[i];
    const auto blank = item.find(' ');
    const std::string_view kind = item.substr(0, blank);
    if (kind.size() != 1) continue;
    const std::string_view rest = blank == std::string_view::npos ? std::string_view() : item.substr(blank + 1);
    switch (kind[0]) {
      case '1':
        if (auto path = field_from(rest, 7)) add_sides(status, xy_code(rest), std::string(*path));
        break;
      case '2':
        if (auto path = field_from(rest, 8)) add_sides(status, xy_code(rest), std::string(*path));
        // Under -z the old path is an item of its own; left in place, it would be taken for the
        // next record.
        ++i;  // the path it was renamed or copied from
        break;
      case 'u':
        if (auto path = field_from(rest, 9)) {
          status.conflicts.emplace_back(*path);
          // `change_count` leaves conflicts out, so this entry is what makes a conflicted path
          // count, once.
          status.unstaged.push_back({std::string(*path), FileChangeKind::Modificado});
        }
        break;
      case '?':
        if (blank != std::string_view::npos) status.untracked.emplace_back(rest);
        break;
      default: break;
    }
  }
  return status;
}

GitStatus read_status(const std::string& root) {
  require_git_repo(root);
  const auto start = std::chrono::steady_clock::now();
  const GitOutput output = run_git_checked(root, {"status", "--porcelain=v2", "-z", "--untracked-files=all"});
  index_refresher().note_status(root, std::chrono::steady_clock::now() - start);
  return parse_status(output.out);
}

}  // namespace korvane
