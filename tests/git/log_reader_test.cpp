/*
 * Checks how the output of `git log` becomes a page of commits with refs, parents, trailers and a
 * mark for those already on the upstream. Two tests feed the parsers text made by hand; the others
 * build sandbox repositories and read them through read_log or the git_log command. Where a hash
 * is compared with a full value, git is asked for it in the same repository. The last test reads
 * one repository again and again while HEAD, the upstream and a helper process change, so its
 * steps depend on their order.
 */
#include "git/log_reader.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <unistd.h>
#include <utility>

#include <gtest/gtest.h>

#include "git/upstream_config.h"
#include "support/command_harness.h"
#include "support/git_repo.h"

namespace korvane {
namespace {

using nlohmann::json;
using testing::GitRepo;
using testing::GitSandbox;

// Writes the refs as `kind:name` in the order the entry holds them, so a comparison checks the
// order too. The table is indexed by the value of `kind` and must follow the order of that enum.
std::string refs_of(const LogEntry& e) {
  static const char* kinds[] = {"local", "remote", "tag"};
  std::string out;
  for (const auto& r : e.refs) out += std::string(out.empty() ? "" : " ") + kinds[static_cast<int>(r.kind)] + ":" + r.name;
  return out;
}

TEST(LogReader, Decorations) {
  struct Case {
    const char* text;
    bool head;
    const char* refs;
  };
  // Refs come out by kind, then by name, with duplicates dropped: `b, a, a` gives `a b`. A
  // remote's HEAD is left out, together with its target if it has an arrow, and so are a prefix
  // with no name after it and a word such as `grafted`. HEAD alone, as when detached, sets the
  // flag without a ref.
  const Case cases[] = {
      {"HEAD -> refs/heads/main, tag: refs/tags/v1, refs/remotes/origin/main, refs/remotes/origin/HEAD", true,
       "local:main remote:origin/main tag:v1"},
      {"HEAD", true, ""},
      {"  refs/heads/b, refs/heads/a, refs/heads/a  ", false, "local:a local:b"},
      {"refs/remotes/origin/HEAD -> refs/remotes/origin/main", false, ""},
      {"tag: refs/tags/, refs/heads/, grafted", false, ""},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    LogEntry entry;
    parse_decorations(c.text, entry);
    EXPECT_EQ(entry.head, c.head) << c.text;
    EXPECT_EQ(refs_of(entry), c.refs) << c.text;
  }
}

TEST(LogReader, RecordsWithTrailers) {
  // 0x1f separates fields, 0x1e ends a record, and 0x1d separates the values of a repeated
  // trailer, of which the first that is not blank counts, trimmed: ` 2 ` gives `2`. The last field
  // takes the rest of the record, so a stray 0x1f stays in `spec`. The literals are cut after the
  // escapes because a hex escape takes in the hex digits that follow: `\x1ffea` would be one
  // escape.
  const std::string text =
      "\nabc\x1f" "feat: x\x1f" "Ana\x1f" "2024-01-01T12:00:00+00:00\x1f" "HEAD -> refs/heads/main\x1f" "p1 p2\x1f"
      "\x1d 2 \x1d" "3\x1f" "c1\x1d" "c2\x1f" "s\x1f" "extra\x1e\n"
      "def\x1f" "fix: y\x1f" "Bia\x1f" "d\x1f\x1f\x1f\x1f\x1f\x1e\n";
  const auto entries = parse_log_records(text);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].hash, "abc");
  EXPECT_EQ(entries[0].message, "feat: x");
  EXPECT_TRUE(entries[0].head);
  EXPECT_EQ(entries[0].parents, (std::vector<std::string>{"p1", "p2"}));
  EXPECT_EQ(entries[0].trailers.phase, "2");
  EXPECT_EQ(entries[0].trailers.card, "c1");
  EXPECT_EQ(entries[0].trailers.spec, "s\x1f" "extra");
  EXPECT_EQ(entries[1].trailers.phase, std::nullopt);
  EXPECT_TRUE(entries[1].parents.empty());
}

TEST(LogReader, GitLogReadsTheHistoryScenario) {
  GitSandbox sandbox;
  auto repo = sandbox.history();
  testing::CommandHarness harness;
  const auto answer = harness.call("git_log", {{"root", repo.dir()}});
  ASSERT_TRUE(answer.ok()) << answer.data;
  const json log = answer.json();
  ASSERT_EQ(log.size(), 6u);
  // Looked for in the raw text, because nlohmann::json sorts the keys of an object and would hide
  // the order they were sent in.
  EXPECT_EQ(answer.data.find("[{\"hash\":"), 0u);
  EXPECT_EQ(log[0]["message"], "refactor: renomeia app");
  EXPECT_EQ(log[0]["head"], true);
  EXPECT_EQ(log[0]["refs"], json::parse(R"([{"name":"main","kind":"local"}])"));
  EXPECT_EQ(log[0]["author"], "Korvane Teste");
  EXPECT_EQ(log[0]["hash"], repo.git({"rev-parse", "--short", "HEAD"}));
  EXPECT_EQ(log[0]["inUpstream"], false);
  EXPECT_EQ(log[1]["message"], "Merge branch 'feature'");
  EXPECT_EQ(log[1]["parents"].size(), 2u);
  std::map<std::string, json> by_message;
  for (const auto& e : log) by_message[e["message"]] = e;
  EXPECT_EQ(by_message["(phase-1) feat(core): motor"]["trailers"],
            json::parse(R"({"phase":"1","card":"card-7","spec":".spec/features/motor/PHASES.md"})"));
  EXPECT_EQ(by_message["(phase-1) feat(core): motor"]["refs"], json::parse(R"([{"name":"v0.2","kind":"tag"}])"));
  EXPECT_EQ(by_message["fix: ajuste no recurso"]["refs"], json::parse(R"([{"name":"feature","kind":"local"}])"));
  EXPECT_EQ(by_message["fix: ajuste no recurso"]["trailers"]["card"], "card-9");
  EXPECT_EQ(by_message["feat: primeira versão"]["trailers"], json::parse(R"({"phase":null,"card":null,"spec":null})"));
  const std::string date = by_message["feat: primeira versão"]["date"];
  EXPECT_TRUE(date.starts_with("2024-01-01T12:") && date.ends_with("+00:00")) << date;

  // A limit of 0 still answers one commit. Below, skipping 4 of the 6 leaves two, the first being
  // log[4].
  EXPECT_EQ(harness.call("git_log", {{"root", repo.dir()}, {"limit", 0}}).json().size(), 1u);
  const json page = harness.call("git_log", {{"root", repo.dir()}, {"limit", 2}, {"skip", 4}}).json();
  ASSERT_EQ(page.size(), 2u);
  EXPECT_EQ(page[0]["hash"], log[4]["hash"]);
}

// The clone's branch `diverged` after a local commit, a commit with trailers, a merge of its
// upstream, a subject in Latin-1 without an encoding header, one with the header, tags and a
// second branch; then one more commit on the upstream that the branch does not have.
std::map<std::string, std::string> build_mixed_history(GitSandbox& sandbox, const GitRepo& repo) {
  std::map<std::string, std::string> commits;
  repo.git({"switch", "-q", "diverged"});
  // Taken before the branch moves: `HEAD~1` is the base only while the local commit is the tip.
  commits["base"] = repo.rev("HEAD~1");
  commits["local"] = repo.head();
  commits["up1"] = repo.rev("origin/diverged~1");
  commits["up2"] = repo.rev("origin/diverged");
  repo.write("motor.txt", "motor\n");
  // The card is given twice, in two spellings of the key; the page is expected to show the first,
  // `card-3`.
  commits["phase"] = repo.commit_all("(phase-2) feat: motor",
                                     "Corpo.\n\nKorvane-Phase: 2\nKorvane-Card: card-3\nkorvane-card: card-4\nKorvane-Spec: spec.md");
  repo.git({"tag", "v1.0"});
  repo.git({"merge", "-q", "--no-ff", "-m", "Merge origin/diverged", "origin/diverged"});
  commits["merge"] = repo.head();
  // git commit would turn Latin-1 into UTF-8: this commit is written byte by byte.
  repo.write("raw.txt", "raw\n");
  repo.git({"add", "raw.txt"});
  // A commit written by hand needs its own timestamp: 30 s after the merge's, so the child is
  // newer than its parent.
  const std::string when = std::to_string(std::stol(repo.git({"log", "-1", "--format=%ct", "HEAD"})) + 30) + " +0000";
  repo.write(".git/raw-commit", "tree " + repo.git({"write-tree"}) + "\nparent " + commits["merge"] +
                                    "\nauthor Jo\xe3o <joao@korvane.invalid> " + when +
                                    "\ncommitter Korvane Teste <teste@korvane.invalid> " + when +
                                    "\n\nfix: caf\xe9 sem codifica\xe7\xe3o\n");
  commits["raw"] = repo.git({"hash-object", "-t", "commit", "-w", ".git/raw-commit"});
  // hash-object stores the commit without moving a branch, so the branch is moved here. The index
  // already holds the tree that write-tree made, so the next commit adds just its own file.
  repo.git({"update-ref", "refs/heads/diverged", commits["raw"]});
  repo.git({"branch", "topic"});
  repo.write("latin.txt", "latin\n");
  repo.git({"add", "latin.txt"});
  // Git keeps these bytes as given and adds an `encoding` header, from which the log can turn them
  // into UTF-8. The commit above has no such header, so its bytes are read as UTF-8 and are
  // invalid.
  repo.git({"-c", "i18n.commitEncoding=ISO-8859-1", "commit", "-q", "--author=Jos\xe9 <jose@korvane.invalid>", "-m",
            "docs: a\xe7\xe3o", "-m", "Korvane-Card: card-\xe9"});
  commits["latin"] = repo.head();
  repo.git({"tag", "-a", "v1.1", "-m", "versão 1.1"});

  // Pushed from another working copy, so the commit reaches `origin/diverged` by the fetch but is
  // not in the branch. It gets no name in `commits`, as the page must not show it.
  GitRepo seed(sandbox, sandbox.root() / "remote-seed");
  seed.git({"switch", "-q", "diverged"});
  seed.write("later.txt", "later\n");
  seed.commit_all("feat: diverged later");
  seed.git({"push", "-q", "origin", "diverged"});
  repo.git({"fetch", "-q", "origin"});
  return commits;
}

// `template_text` with every {name} put as the short hash of that commit and every {name@} as
// its author date.
std::string fill_commits(std::string template_text, const GitRepo& repo, const std::map<std::string, std::string>& commits) {
  for (const auto& [name, full] : commits) {
    const std::string hash = repo.git({"rev-parse", "--short", full});
    const std::string date = repo.git({"log", "-1", "--format=%aI", full});
    // The closing brace or `@}` is part of the key, so `{raw}` does not match `{raw@}`. The search
    // goes on after the inserted value, so replaced text is not scanned again.
    for (const auto& [key, value] : {std::pair{"{" + name + "}", hash}, std::pair{"{" + name + "@}", date}})
      for (auto at = template_text.find(key); at != std::string::npos; at = template_text.find(key, at + value.size()))
        template_text.replace(at, key.size(), value);
  }
  return template_text;
}

TEST(LogReader, AnswersTheWholePageOfAMixedHistory) {
  GitSandbox sandbox;
  const GitRepo repo = sandbox.remote();
  const auto commits = build_mixed_history(sandbox, repo);
  // A Latin-1 byte without an encoding header becomes U+FFFD, one for each byte, so `codificação`
  // shows two. The upstream holds `up2`, `up1` and `base`; the commits listed above them are
  // local, the merge included.
  const std::string expected = R"([
    {"hash":"{latin}","message":"docs: ação","author":"José","date":"{latin@}",
     "refs":[{"name":"diverged","kind":"local"},{"name":"v1.1","kind":"tag"}],"head":true,"parents":["{raw}"],
     "trailers":{"phase":null,"card":"card-é","spec":null},"inUpstream":false},
    {"hash":"{raw}","message":"fix: caf\ufffd sem codifica\ufffd\ufffdo","author":"Jo\ufffdo","date":"{raw@}",
     "refs":[{"name":"topic","kind":"local"}],"head":false,"parents":["{merge}"],
     "trailers":{"phase":null,"card":null,"spec":null},"inUpstream":false},
    {"hash":"{merge}","message":"Merge origin/diverged","author":"Korvane Teste","date":"{merge@}",
     "refs":[],"head":false,"parents":["{phase}","{up2}"],
     "trailers":{"phase":null,"card":null,"spec":null},"inUpstream":false},
    {"hash":"{phase}","message":"(phase-2) feat: motor","author":"Korvane Teste","date":"{phase@}",
     "refs":[{"name":"v1.0","kind":"tag"}],"head":false,"parents":["{local}"],
     "trailers":{"phase":"2","card":"card-3","spec":"spec.md"},"inUpstream":false},
    {"hash":"{local}","message":"feat: diverged local","author":"Korvane Teste","date":"{local@}",
     "refs":[],"head":false,"parents":["{base}"],
     "trailers":{"phase":null,"card":null,"spec":null},"inUpstream":false},
    {"hash":"{up2}","message":"feat: diverged 1","author":"Korvane Teste","date":"{up2@}",
     "refs":[],"head":false,"parents":["{up1}"],
     "trailers":{"phase":null,"card":null,"spec":null},"inUpstream":true},
    {"hash":"{up1}","message":"feat: diverged 0","author":"Korvane Teste","date":"{up1@}",
     "refs":[],"head":false,"parents":["{base}"],
     "trailers":{"phase":null,"card":null,"spec":null},"inUpstream":true},
    {"hash":"{base}","message":"feat: base","author":"Korvane Teste","date":"{base@}",
     "refs":[{"name":"behind","kind":"local"},{"name":"gone","kind":"local"},{"name":"main","kind":"local"},
             {"name":"origin/ahead","kind":"remote"},{"name":"origin/main","kind":"remote"}],"head":false,"parents":[],
     "trailers":{"phase":null,"card":null,"spec":null},"inUpstream":true}
  ])";
  const auto answer_of = [&] {
    testing::CommandHarness harness;
    const auto answer = harness.call("git_log", {{"root", repo.dir()}});
    EXPECT_TRUE(answer.ok()) << answer.data;
    // ordered_json keeps the keys as sent, so comparing dumps checks the order of the fields as
    // well as their values, while parsing both sides removes differences in spacing and escapes.
    return nlohmann::ordered_json::parse(answer.data).dump();
  };
  auto want = nlohmann::ordered_json::parse(fill_commits(expected, repo, commits));
  EXPECT_EQ(answer_of(), want.dump());

  // Without any upstream configured the same page comes back with nothing marked, the
  // configuration alone telling that there is none.
  for (const char* branch : {"main", "ahead", "behind", "diverged", "gone"})
    repo.git({"config", "--remove-section", std::string("branch.") + branch});
  ASSERT_FALSE(read_upstream_settings(repo.dir()).may_name_upstream);
  for (auto& entry : want) entry["inUpstream"] = false;
  EXPECT_EQ(answer_of(), want.dump());
}

TEST(LogReader, EmptyRepositoryAndDetachedHead) {
  GitSandbox sandbox;
  // A repository without commits gives an empty page, though `git log` itself fails there.
  EXPECT_TRUE(read_log(sandbox.empty().dir(), std::nullopt, std::nullopt).empty());
  auto detached = sandbox.detached();
  const auto log = read_log(detached.dir(), std::nullopt, std::nullopt);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].head);
  EXPECT_TRUE(log[0].refs.empty());
}

TEST(LogReader, MarksCommitsAlreadyOnTheUpstream) {
  GitSandbox sandbox;
  auto repo = sandbox.remote();
  repo.git({"switch", "-q", "ahead"});
  auto log = read_log(repo.dir(), std::nullopt, std::nullopt);
  // Two commits are ahead of the upstream and the third is on it, so the marks start there.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_FALSE(log[0].in_upstream);
  EXPECT_FALSE(log[1].in_upstream);
  EXPECT_TRUE(log[2].in_upstream);
  // No upstream, and one configured whose remote branch was pruned: nothing marked, no failure.
  for (const char* branch : {"local-only", "gone"}) {
    repo.git({"switch", "-q", branch});
    log = read_log(repo.dir(), std::nullopt, std::nullopt);
    ASSERT_FALSE(log.empty()) << branch;
    for (const auto& e : log) EXPECT_FALSE(e.in_upstream) << branch;
  }
}

// Whether each commit of the page is on the current branch's upstream, as git itself tells.
std::vector<bool> marks_by_git(const GitRepo& repo, const std::vector<LogEntry>& log) {
  std::vector<bool> marks;
  // `--is-ancestor` exits with 0 for an ancestor and with another code otherwise, also when
  // `@{upstream}` does not resolve, so without an upstream the marks are false.
  for (const auto& e : log) marks.push_back(repo.try_git({"merge-base", "--is-ancestor", e.hash, "@{upstream}"}).status == 0);
  return marks;
}

std::vector<bool> marks_of(const std::vector<LogEntry>& log) {
  std::vector<bool> marks;
  for (const auto& e : log) marks.push_back(e.in_upstream);
  return marks;
}

// Ends, as a crash would, every `git cat-file` that this test process started; answers how many.
int kill_resolvers() {
  int killed = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (!std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    std::string stat, command;
    // A process can end between the listing and this read; the text is then empty and the entry is
    // skipped below. cmdline separates the arguments with NUL, which getline keeps, so `cat-file`
    // is found past the first one.
    std::getline(std::ifstream(entry.path() / "stat"), stat);
    std::getline(std::ifstream(entry.path() / "cmdline"), command);
    const auto name_end = stat.rfind(')');
    if (name_end == std::string::npos) continue;
    // Reading starts after the last `)` because a process name may hold spaces or brackets. In
    // `812 (git) S 640` the state is `S` and the parent 640; children of other processes are
    // passed over.
    std::istringstream rest(stat.substr(name_end + 1));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent != getpid() || command.find("cat-file") == std::string::npos) continue;
    ::kill(std::stoi(pid), SIGKILL);
    ++killed;
  }
  return killed;
}

// The first page is read again and again as the user works: each read must mark exactly what
// git tells, whatever moved since the last one.
TEST(LogReader, MarksFollowEveryMoveOfHeadAndUpstream) {
  GitSandbox sandbox;
  auto repo = sandbox.remote();
  repo.git({"switch", "-q", "ahead"});
  struct Step {
    const char* name;
    std::function<void()> change;
  };
  // Each step starts from what the former left. The branch begins with 3 commits and its upstream
  // at the oldest; `novo` makes 4, the push marks them all, and `HEAD~3` goes back to the oldest.
  // The resolver is killed after reads on a branch with an upstream, since at least one must be
  // running by then.
  const Step steps[] = {
      {"nothing moved", [] {}},
      {"a commit on the branch", [&] {
         repo.write("novo.txt", "novo\n");
         repo.commit_all("feat: novo");
       }},
      {"a push moves the upstream to HEAD", [&] { repo.git({"push", "-q", "origin", "ahead"}); }},
      {"the upstream goes back (a forced fetch)", [&] { repo.git({"update-ref", "refs/remotes/origin/ahead", "HEAD~3"}); }},
      {"another upstream in the configuration", [&] { repo.git({"branch", "-q", "--set-upstream-to=origin/main"}); }},
      {"a switch to a branch with an upstream", [&] { repo.git({"switch", "-q", "diverged"}); }},
      {"a switch to a branch without one", [&] { repo.git({"switch", "-q", "local-only"}); }},
      {"a detached HEAD", [&] { repo.git({"switch", "-q", "--detach", "diverged~1"}); }},
      {"back on a branch with an upstream", [&] { repo.git({"switch", "-q", "diverged"}); }},
      {"its resolver ends", [&] { EXPECT_GE(kill_resolvers(), 1); }},
      {"its upstream pruned", [&] { repo.git({"update-ref", "-d", "refs/remotes/origin/diverged"}); }},
  };
  for (const auto& step : steps) {
    step.change();
    // The first read after a change may ask git the long way; the next ones use what it learned.
    for (int read = 0; read < 3; ++read) {
      const auto log = read_log(repo.dir(), std::nullopt, std::nullopt);
      // Two empty lists would compare as equal, so an empty page is ruled out first.
      ASSERT_FALSE(log.empty()) << step.name;
      EXPECT_EQ(marks_of(log), marks_by_git(repo, log)) << step.name << ", read " << read;
    }
  }
}

}  // namespace
}  // namespace korvane
