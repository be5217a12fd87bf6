/*
 * Answers two questions by running git on local refs: which remote branch belongs to a local one,
 * and how many commits would be lost with it. The counterpart found by the first is the input of
 * the second, which must leave it out of the comparison.
 */
#include "git/branch_relations.h"

#include "git/git_text.h"

namespace korvane {
namespace {

bool ref_verifies(const std::string& root, const std::string& ref) {
  return run_git(root, {"rev-parse", "--verify", "-q", ref}).ok();
}

}  // namespace

std::optional<UpstreamBranch> branch_upstream(const std::string& root, const std::string& branch,
                                              const std::optional<std::string>& fallback_remote) {
  const GitOutput output = run_git_checked(
      root, {"for-each-ref", "--format=%(upstream)%00%(upstream:remotename)%00%(upstream:remoteref)", "refs/heads/" + branch});
  const std::string text = decode(output.out);
  const auto lines = split_lines(text);
  // No line means that git lists no such local branch; the fallback below is still tried.
  if (!lines.empty()) {
    auto fields = split_at(lines.front(), '\0');
    // Padding to three fields keeps the indexing below valid when git prints fewer.
    fields.resize(std::max<std::size_t>(fields.size(), 3));
    const std::string upstream = trim_text(fields[0]), remote = trim_text(fields[1]), remote_ref = trim_text(fields[2]);
    // A remote of "." marks an upstream that is itself a local branch, so it is no counterpart.
    // For remote_ref "refs/heads/topic" the cut at 11 gives the name "topic".
    if (upstream.size() > 12 && upstream.starts_with("refs/remotes/") && !remote.empty() && remote != "." &&
        remote_ref.size() > 11 && remote_ref.starts_with("refs/heads/") && ref_verifies(root, upstream))
      return UpstreamBranch{remote, remote_ref.substr(11), upstream};
  }
  if (fallback_remote) {
    const std::string ref = "refs/remotes/" + *fallback_remote + "/" + branch;
    if (ref_verifies(root, ref)) return UpstreamBranch{*fallback_remote, branch, ref};
  }
  return std::nullopt;
}

std::uint32_t unintegrated_count(const std::string& root, const std::string& branch,
                                 const std::optional<UpstreamBranch>& upstream) {
  // Order matters: an --exclude applies only to the next --branches or --remotes. Without it the
  // branch would rule out its own commits and the count would be 0.
  GitArgs args = {"rev-list", "--count", "refs/heads/" + branch, "--not", "--exclude=" + branch, "--branches"};
  if (upstream) {
    args.push_back("--exclude=" + upstream->ref.substr(std::string_view("refs/remotes/").size()));
    // The remote's HEAD may point at the counterpart and would bring its commits back in; another
    // branch it points at is still covered by --remotes.
    args.push_back("--exclude=" + upstream->remote + "/HEAD");
  }
  args.push_back("--remotes");
  return rev_list_count(root, args);
}

std::uint32_t rev_list_count(const std::string& root, const GitArgs& args) {
  const GitOutput output = run_git_checked(root, args);
  if (auto count = parse_count(decode_trimmed(output.out))) return *count;
  throw GitError("`" + git_label(args) + "` devolveu contagem inválida: " + decode(output.out));
}

}  // namespace korvane
