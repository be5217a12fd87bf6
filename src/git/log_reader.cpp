#include "git/log_reader.h"

#include <algorithm>
#include <future>
#include <memory>
#include <tuple>

#include "git/git_runner.h"
#include "git/git_text.h"
#include "git/repo_guards.h"
#include "git/unpushed_cache.h"
#include "git/upstream_config.h"

namespace korvane {
namespace {

constexpr char kUnit = '\x1f';
constexpr char kRecord = '\x1e';
constexpr char kGroup = '\x1d';

const std::string kLogFormat =
    "--format=%h\x1f%s\x1f%an\x1f%aI\x1f%D\x1f%p"
    "\x1f%(trailers:key=Korvane-Phase,valueonly,separator=%x1d)"
    "\x1f%(trailers:key=Korvane-Card,valueonly,separator=%x1d)"
    "\x1f%(trailers:key=Korvane-Spec,valueonly,separator=%x1d)\x1e";

std::string_view strip_line_ends(std::string_view text) {
  while (!text.empty() && (text.front() == '\n' || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

std::optional<std::string> first_trailer_value(std::string_view field) {
  for (auto piece : split_at(field, kGroup)) {
    std::string value = trim_text(piece);
    if (!value.empty()) return value;
  }
  return std::nullopt;
}

// The fields of a record: at most nine, the ninth keeping any further separators.
std::vector<std::string_view> record_fields(std::string_view record) {
  std::vector<std::string_view> fields;
  while (fields.size() < 8) {
    const auto at = record.find(kUnit);
    if (at == std::string_view::npos) break;
    fields.push_back(record.substr(0, at));
    record.remove_prefix(at + 1);
  }
  fields.push_back(record);
  fields.resize(9);
  return fields;
}

std::optional<LogRef> ref_of(std::string_view piece) {
  auto after = [&](std::string_view prefix) -> std::optional<std::string> {
    if (piece.size() > prefix.size() && piece.starts_with(prefix)) return std::string(piece.substr(prefix.size()));
    return std::nullopt;
  };
  if (auto tag = after("tag: refs/tags/")) return LogRef{*tag, LogRef::Kind::Tag};
  if (auto local = after("refs/heads/")) return LogRef{*local, LogRef::Kind::Local};
  if (auto remote = after("refs/remotes/")) {
    if (*remote == "HEAD" || remote->ends_with("/HEAD")) return std::nullopt;
    return LogRef{*remote, LogRef::Kind::Remote};
  }
  return std::nullopt;
}

using Unpushed = std::optional<CommitList>;

// The full hashes of HEAD's commits not yet on the current branch's upstream; nothing when the
// branch has no upstream. The listing runs first: only when it fails is git asked whether an
// upstream exists, so a branch with one costs a single git run.
Unpushed unpushed_commits(const std::string& root) {
  const GitArgs args = {"rev-list", "HEAD", "--not", "@{upstream}"};
  const GitOutput unpushed = run_git(root, args);
  if (unpushed.ok()) return std::make_shared<const std::vector<std::string>>(collect_lines(decode(unpushed.out)));
  const GitOutput upstream = run_git(root, {"rev-parse", "--verify", "-q", "--symbolic-full-name", "@{upstream}"});
  if (!upstream.ok() || decode_trimmed(upstream.out).empty()) return std::nullopt;
  throw GitError(exit_failure_text(git_label(args), unpushed));
}

// The commits `head` reaches and `upstream` does not.
CommitList commits_between(const std::string& root, const std::string& head, const std::string& upstream) {
  const GitOutput listing = run_git_checked(root, {"rev-list", head, "--not", upstream});
  return std::make_shared<const std::vector<std::string>>(collect_lines(decode(listing.out)));
}

// Marks `in_upstream` on every entry whose hash prefixes no commit missing from the upstream.
void mark_upstream(const Unpushed& unpushed, std::vector<LogEntry>& entries) {
  if (!unpushed) return;
  const auto& commits = **unpushed;
  for (auto& entry : entries) {
    const bool missing = std::any_of(commits.begin(), commits.end(), [&](const std::string& h) { return h.starts_with(entry.hash); });
    entry.in_upstream = !entry.hash.empty() && !missing;
  }
}

}  // namespace

nlohmann::ordered_json LogEntry::to_json() const {
  static const char* kinds[] = {"local", "remote", "tag"};
  auto refs_json = nlohmann::ordered_json::array();
  for (const auto& r : refs) refs_json.push_back({{"name", r.name}, {"kind", kinds[static_cast<int>(r.kind)]}});
  auto text_or_null = [](const std::optional<std::string>& v) { return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(); };
  nlohmann::ordered_json out;
  out["hash"] = hash;
  out["message"] = message;
  out["author"] = author;
  out["date"] = date;
  out["refs"] = std::move(refs_json);
  out["head"] = head;
  out["parents"] = parents;
  out["trailers"] = {{"phase", text_or_null(trailers.phase)}, {"card", text_or_null(trailers.card)}, {"spec", text_or_null(trailers.spec)}};
  out["inUpstream"] = in_upstream;
  return out;
}

void parse_decorations(std::string_view decorations, LogEntry& entry) {
  const std::string trimmed = trim_text(decorations);
  std::string_view rest = trimmed;
  while (!rest.empty()) {
    const auto comma = rest.find(", ");
    std::string piece = trim_text(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 2);
    if (piece.empty()) continue;
    if (const auto arrow = piece.find(" -> "); arrow != std::string::npos) {
      const std::string target = piece.substr(arrow + 4);
      if (piece.substr(0, arrow) == "HEAD") {
        entry.head = true;
        if (target.starts_with("refs/heads/")) entry.head_branch = target.substr(11);
        piece = target;
      } else {
        piece.resize(arrow);
      }
    } else if (piece == "HEAD") {
      entry.head = true;
      continue;
    }
    if (auto ref = ref_of(piece)) entry.refs.push_back(*ref);
  }
  auto key = [](const LogRef& r) { return std::tie(r.kind, r.name); };
  std::sort(entry.refs.begin(), entry.refs.end(), [&](auto& a, auto& b) { return key(a) < key(b); });
  entry.refs.erase(std::unique(entry.refs.begin(), entry.refs.end(), [&](auto& a, auto& b) { return key(a) == key(b); }),
                   entry.refs.end());
}

std::vector<LogEntry> parse_log_records(std::string_view text) {
  std::vector<LogEntry> entries;
  for (auto raw : split_at(text, kRecord)) {
    const std::string_view record = strip_line_ends(raw);
    if (record.empty()) continue;
    const auto f = record_fields(record);
    LogEntry entry{.hash = std::string(f[0]), .message = std::string(f[1]), .author = std::string(f[2]), .date = std::string(f[3])};
    parse_decorations(f[4], entry);
    const std::string parents(f[5]);
    for (std::size_t at = 0; at < parents.size();) {
      const auto start = parents.find_first_not_of(" \t\n\r", at);
      if (start == std::string::npos) break;
      const auto end = parents.find_first_of(" \t\n\r", start);
      entry.parents.push_back(parents.substr(start, end - start));
      at = end == std::string::npos ? parents.size() : end;
    }
    entry.trailers = {first_trailer_value(f[6]), first_trailer_value(f[7]), first_trailer_value(f[8])};
    entries.push_back(std::move(entry));
  }
  return entries;
}

namespace {

// The upstream check of a first page that the cache may answer: the pair asked before the page,
// then trusted only when the page shows the same HEAD on the same branch.
class CachedUpstreamCheck {
 public:
  CachedUpstreamCheck(const std::string& root, std::string fingerprint, UnpushedProbe probe)
      : root_(root), fingerprint_(std::move(fingerprint)), probe_(std::move(probe)) {
    if (!probe_.known) listing_ = std::async(std::launch::async, commits_between, root_, probe_.head, probe_.upstream);
  }

  // The listing for the page's HEAD. The page's abbreviated hash is unique among the objects
  // that existed when git wrote it, the probed HEAD among them: a match names the same commit.
  Unpushed answer(const LogEntry& first) {
    const bool same = first.head && first.head_branch == probe_.branch && probe_.head.starts_with(first.hash);
    if (same) {
      if (probe_.known) return probe_.known;
      try {
        CommitList commits = listing_.get();
        unpushed_cache().remember(root_, fingerprint_, probe_, commits);
        return commits;
      } catch (const GitError&) {
        // The upstream's commit could not be listed from: asked again the usual way below.
      }
    }
    // HEAD moved or changed branch while the page was read: its listing is asked again.
    Unpushed unpushed = unpushed_commits(root_);
    unpushed_cache().learn(root_, fingerprint_, first.head_branch, unpushed.has_value());
    return unpushed;
  }

 private:
  std::string root_, fingerprint_;
  UnpushedProbe probe_;
  std::future<CommitList> listing_;
};

}  // namespace

std::vector<LogEntry> read_log(const std::string& root, std::optional<std::uint64_t> limit, std::optional<std::uint64_t> skip) {
  require_git_repo(root);
  const std::uint64_t count = !limit ? 20 : (*limit == 0 ? 1 : *limit);
  const bool first_page = !skip || *skip == 0;
  GitArgs args = {"log", "--decorate=full", "-n", std::to_string(count)};
  if (!first_page) args.push_back("--skip=" + std::to_string(*skip));
  args.push_back(kLogFormat);
  // The upstream check needs nothing from the page: its git runs beside `git log` rather than
  // after it, and not at all when no configuration can name an upstream (git would find none).
  // On a first page the cache answers it when HEAD and the upstream stand where they stood.
  // Its answer (or failure) counts only when the page has entries.
  const UpstreamSettings settings = read_upstream_settings(root);
  const bool cacheable = settings.may_name_upstream && first_page && settings.fingerprint;
  std::optional<CachedUpstreamCheck> cached;
  std::future<Unpushed> unpushed;
  if (cacheable) {
    if (auto probe = unpushed_cache().probe(root, *settings.fingerprint))
      cached.emplace(root, *settings.fingerprint, std::move(*probe));
  }
  if (settings.may_name_upstream && !cached) unpushed = std::async(std::launch::async, unpushed_commits, root);
  const GitOutput log = run_git(root, args);
  // Only a failed `git log` asks whether HEAD has a commit: without one the page is empty.
  if (!log.ok()) {
    if (!has_commit(root)) return {};
    throw GitError(exit_failure_text(git_label(args), log));
  }
  auto entries = parse_log_records(decode(log.out));
  if (entries.empty()) return entries;
  if (cached) {
    mark_upstream(cached->answer(entries.front()), entries);
  } else if (unpushed.valid()) {
    const Unpushed answer = unpushed.get();
    if (cacheable) unpushed_cache().learn(root, *settings.fingerprint, entries.front().head_branch, answer.has_value());
    mark_upstream(answer, entries);
  }
  return entries;
}

}  // namespace korvane
