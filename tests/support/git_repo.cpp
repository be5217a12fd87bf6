/*
 * Builds git repositories in known states by running the git program inside an isolated
 * environment. GitSandbox prepares configuration and environment variables, and its run() is the
 * way nearly every git command goes: GitRepo::git and try_git call back into it, so all
 * repositories of one sandbox share one clock for commit dates. The scenario methods start from
 * init() or remote() and then replay a fixed list of edits and commands. A GitRepo holds just a
 * pointer to its sandbox and a path, so the sandbox must outlive it. The large repository is the
 * exception, as its commits are streamed to git fast-import with dates of their own.
 */
#include "support/git_repo.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "git/git_runner.h"
#include "git/index_refresh.h"
#include "platform/child_process.h"

namespace korvane::testing {
namespace {

constexpr long kEpoch = 1704110400;  // 2024-01-01 12:00:00 UTC

// These settings remove what would differ between machines: autocrlf off keeps bytes as written,
// signing off needs no key, gc.auto 0 stops git from repacking by itself in the middle of a test,
// and the empty helper clears any credential helper named earlier.
const char* kGlobalConfig =
    "[user]\n\tname = Korvane Teste\n\temail = teste@korvane.invalid\n"
    "[init]\n\tdefaultBranch = main\n"
    "[core]\n\tautocrlf = false\n"
    "[commit]\n\tgpgsign = false\n"
    "[tag]\n\tgpgsign = false\n"
    "[gc]\n\tauto = 0\n"
    "[advice]\n\tdetachedHead = false\n"
    "[safe]\n\tdirectory = *\n"
    "[credential]\n\thelper =\n";

void write_bytes(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// Only the end of the text is cut, carriage returns included; blank lines inside it stay.
std::string trim_final_newlines(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

// The order matters: root_ is derived from env_, and the refresh policy must be saved before the
// body replaces it.
GitSandbox::GitSandbox() : root_(env_.root() / "repos"), saved_refresh_policy_(index_refresher().policy()) {
  index_refresher().set_policy({.slow_floor = std::chrono::hours(24), .slow_factor = 1e12});
  fs::create_directories(root_);
  write_bytes(env_.root() / "gitconfig", kGlobalConfig);
  env_.set("GIT_CONFIG_GLOBAL", (env_.root() / "gitconfig").string());
  env_.set("GIT_CONFIG_NOSYSTEM", "1");
  env_.set("TZ", "UTC");
  // Variables inherited from the shell that runs the tests would win over the configuration:
  // GIT_DIR points git at another repository, and GIT_AUTHOR_NAME overrides user.name.
  for (const char* name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_OBJECT_DIRECTORY",
                           "GIT_AUTHOR_DATE", "GIT_COMMITTER_DATE", "GIT_AUTHOR_NAME", "GIT_AUTHOR_EMAIL",
                           "GIT_COMMITTER_NAME", "GIT_COMMITTER_EMAIL", "GIT_ASKPASS", "SSH_ASKPASS"})
    env_.set(name, std::nullopt);
}

// The refresher outlives the sandbox, so the policy found at construction is put back for the
// tests that follow.
GitSandbox::~GitSandbox() { index_refresher().set_policy(saved_refresh_policy_); }

// Every run moves the clock, not just commits. In a new sandbox init runs at 12:00, the add of the
// first commit_all at 12:01, its commit at 12:02 and its rev-parse at 12:03, so the second commit
// is dated 12:05. One more git call in a scenario therefore changes the hashes of all commits made
// after it.
GitRun GitSandbox::run(const fs::path& dir, const std::vector<std::string>& args) {
  const std::string date = "@" + std::to_string(kEpoch + 60L * clock_++) + " +0000";
  ChildSpec spec{.program = "git", .args = args, .cwd = dir.string()};
  // With the terminal prompt off, git fails when it needs a password instead of waiting for
  // someone to type it.
  spec.env = {{"GIT_AUTHOR_DATE", date}, {"GIT_COMMITTER_DATE", date}, {"GIT_TERMINAL_PROMPT", "0"}};
  CapturedRun run = run_captured(spec);
  // Death by a signal is reported as shells do it: signal 9 becomes status 137, so it cannot pass
  // for success.
  return {run.status.signal ? 128 + run.status.signal : run.status.code, std::move(run.out), std::move(run.err)};
}

GitRun GitRepo::try_git(std::vector<std::string> args) const { return sandbox_->run(path_, args); }

// Standard output goes into the error too, since git reports some failures there, such as a commit
// with nothing to commit.
std::string GitRepo::git(std::vector<std::string> args) const {
  GitRun run = try_git(args);
  if (run.status != 0) {
    std::string line = "git";
    for (const auto& a : args) line += " " + a;
    throw std::runtime_error(line + " failed in " + dir() + " (" + std::to_string(run.status) + "): " + run.out + run.err);
  }
  return trim_final_newlines(run.out);
}

void GitRepo::write(const std::string& rel, const std::string& bytes) const { write_bytes(path_ / rel, bytes); }

std::string GitRepo::read(const std::string& rel) const {
  std::ifstream in(path_ / rel, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool GitRepo::exists(const std::string& rel) const {
  std::error_code ignored;
  // The link itself is examined, so a link whose target is gone still exists.
  return fs::symlink_status(path_ / rel, ignored).type() != fs::file_type::not_found;
}

// Staging with -A takes in deletions and untracked files as well. --allow-empty lets a commit
// succeed with no change, and the second -m makes the body a paragraph of its own. The hash is
// read back with one more run, which also moves the clock.
std::string GitRepo::commit_all(const std::string& message, const std::string& body) const {
  git({"add", "-A"});
  if (body.empty()) git({"commit", "-q", "--allow-empty", "-m", message});
  else git({"commit", "-q", "--allow-empty", "-m", message, "-m", body});
  return head();
}

std::string GitRepo::head() const { return rev("HEAD"); }
// --verify makes git fail, and so this throw, unless the text names exactly one object. For an
// annotated tag the answer is the hash of the tag object; ask for "v0.2^{commit}" to get the
// commit.
std::string GitRepo::rev(const std::string& what) const { return git({"rev-parse", "--verify", what}); }
std::string GitRepo::current_branch() const {
  // On a detached HEAD this command exits with 1, which is an expected answer here, hence try_git.
  // On a branch with no commit yet it still gives the name.
  GitRun run = try_git({"symbolic-ref", "--short", "-q", "HEAD"});
  return run.status == 0 ? trim_final_newlines(run.out) : "";
}

std::vector<std::string> GitRepo::stash_hashes() const {
  std::vector<std::string> out;
  std::istringstream lines(git({"stash", "list", "--format=%H"}));
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

// The folder must exist before git runs, because it is the working directory of the child process.
GitRepo GitSandbox::init(const std::string& name) {
  GitRepo repo(*this, root_ / name);
  fs::create_directories(repo.path());
  repo.git({"init", "-q", "-b", "main"});
  return repo;
}

GitRepo GitSandbox::empty(const std::string& name) { return init(name); }

fs::path GitSandbox::not_git(const std::string& name) {
  write_bytes(root_ / name / "leia.txt", "sem git\n");
  return root_ / name;
}

GitRepo GitSandbox::linked(const std::string& name) {
  GitRepo main = init(name + "-main");
  main.write("a.txt", "a\n");
  main.commit_all("feat: início");
  // The new worktree needs a commit to check out, which is why the main repository gets one first.
  // Git creates the folder itself, and the main repository stays beside it under "<name>-main".
  main.git({"worktree", "add", "-q", "-b", "linked", (root_ / name).string()});
  return GitRepo(*this, root_ / name);
}

GitRepo GitSandbox::detached(const std::string& name) {
  GitRepo repo = init(name);
  repo.write("a.txt", "um\n");
  const std::string first = repo.commit_all("feat: um");
  repo.write("a.txt", "dois\n");
  repo.commit_all("feat: dois");
  // Going back to the first commit also brings the file back to "um".
  repo.git({"switch", "-q", "--detach", first});
  return repo;
}

GitRepo GitSandbox::history(const std::string& name) {
  GitRepo repo = init(name);
  repo.write("README.md", "# projeto\n");
  repo.write("src/app.txt", "app\n");
  repo.commit_all("feat: primeira versão");
  repo.git({"tag", "v0.1"});
  repo.write("src/core.txt", "core\n");
  // The trailers stand together in the last paragraph of the message, the place where git looks
  // for them.
  repo.commit_all("(phase-1) feat(core): motor",
                  "Corpo da mensagem.\n\nKorvane-Phase: 1\nKorvane-Card: card-7\nKorvane-Card: card-8\n"
                  "Korvane-Spec: .spec/features/motor/PHASES.md");
  repo.git({"tag", "-a", "v0.2", "-m", "versão 0.2"});
  repo.git({"switch", "-q", "-c", "feature"});
  repo.write("src/feature.txt", "feature\n");
  repo.commit_all("fix: ajuste no recurso", "Korvane-Card: card-9");
  repo.git({"switch", "-q", "main"});
  repo.write("docs/notas.md", "notas\n");
  repo.commit_all("docs: notas");
  // main gained the docs commit after the branch was cut, so both sides have work. The merge ends
  // up as HEAD~1 once the rename is committed, and HEAD~1^2 is the tip of feature.
  repo.git({"merge", "-q", "--no-ff", "-m", "Merge branch 'feature'", "feature"});
  repo.git({"mv", "src/app.txt", "src/main.txt"});
  repo.commit_all("refactor: renomeia app");
  return repo;
}

GitRepo GitSandbox::dirty(const std::string& name) {
  GitRepo repo = init(name);
  // Read as a pattern, "k[1].txt" matches k1.txt and not itself. With both files present, code
  // that passes the name to git as a pattern touches the wrong one.
  for (const char* file : {"staged.txt", "unstaged.txt", "both.txt", "deleted.txt", "removed.txt", "old.txt",
                           "com espaço.txt", "k[1].txt", "k1.txt"})
    repo.write(file, std::string(file) + "\nlinha 2\nlinha 3\n");
  repo.write("crlf.txt", "um\r\ndois\r\ntrês\r\n");
  repo.write("nonl.txt", "um\ndois");
  // The length is given because the text starts with a NUL, where a plain C string would end. It
  // counts bytes: three control bytes, a space and eight for "binário", whose "á" takes two.
  repo.write("bin.dat", std::string("\x00\x01\x02 binário", 12));
  repo.commit_all("feat: base");

  repo.write("staged.txt", "mudado no índice\n");
  repo.git({"add", "staged.txt"});
  repo.write("unstaged.txt", "unstaged.txt\nlinha 2 mudada\nlinha 3\n");
  repo.write("both.txt", "índice\n");
  repo.git({"add", "both.txt"});
  // Written after the add and not staged again, so HEAD, index and working tree hold three
  // different contents.
  repo.write("both.txt", "índice\ne working tree\n");
  repo.write("added.txt", "novo\n");
  repo.git({"add", "added.txt"});
  // Removing the file directly leaves its index entry, so the deletion is unstaged; git rm on the
  // next file drops both and stages it.
  fs::remove(repo.path() / "deleted.txt");
  repo.git({"rm", "-q", "removed.txt"});
  // The content stays the same, so git can pair the two names as a rename.
  repo.git({"mv", "old.txt", "renamed.txt"});
  repo.write("com espaço.txt", "mudado\n");
  repo.write("k[1].txt", "colchetes mudado\n");
  repo.write("k1.txt", "k1 mudado\n");
  repo.write("crlf.txt", "um\r\nDOIS\r\ntrês\r\n");
  repo.write("nonl.txt", "um\nDOIS");
  repo.write("bin.dat", std::string("\x00\x01\x03 binário", 12));
  repo.write("novo dir/um arquivo.txt", "um\n");
  // A lone byte E9 is "é" in Latin-1 but an incomplete sequence in UTF-8.
  repo.write("caf\xE9.txt", "latin-1\n");
  // The target lies beside the repository, and its name carries the scenario's name so that two
  // dirty repositories do not share it.
  write_bytes(root_ / (name + "-outside.txt"), "fora\n");
  fs::create_symlink("unstaged.txt", repo.path() / "link-in");
  fs::create_symlink(root_ / (name + "-outside.txt"), repo.path() / "link-out");
  return repo;
}

GitRepo GitSandbox::merge_conflict(const std::string& name) {
  GitRepo repo = init(name);
  repo.write("conflict.txt", "base\n");
  repo.write("other.txt", "outro\n");
  repo.commit_all("feat: base");
  // Both branches start from the same base and rewrite the same single line, so merging them
  // cannot resolve by itself. other.txt stays equal on both sides.
  repo.git({"switch", "-q", "-c", "other"});
  repo.write("conflict.txt", "do other\n");
  repo.commit_all("feat: other");
  repo.git({"switch", "-q", "main"});
  repo.write("conflict.txt", "do main\n");
  repo.commit_all("feat: main");
  return repo;
}

// The peer pushes its change of conflict.txt after this clone was made, and the local commit
// rewrites the same line from the same base. The final fetch moves only origin/main, leaving main
// one ahead and one behind with no rebase started.
GitRepo GitSandbox::rebase_conflict(const std::string& name) {
  GitRepo repo = remote(name);
  GitRepo peer(*this, root_ / (name + "-peer"));
  run(root_, {"clone", "-q", origin_of(name).string(), peer.dir()});
  peer.write("conflict.txt", "do peer\n");
  peer.commit_all("feat: peer");
  peer.git({"push", "-q", "origin", "main"});
  repo.write("conflict.txt", "do local\n");
  repo.commit_all("feat: local");
  repo.git({"fetch", "-q", "origin"});
  return repo;
}

// Stashes are a stack, so the one pushed last becomes stash@{0}; that is why the first push is
// called "segundo". Each push cleans the tree, which keeps the b.txt change out of the second
// stash.
GitRepo GitSandbox::stash_stack(const std::string& name) {
  GitRepo repo = init(name);
  repo.write("a.txt", "a\n");
  repo.write("b.txt", "b\n");
  repo.commit_all("feat: base");
  repo.write("b.txt", "b guardado\n");
  repo.git({"stash", "push", "-q", "-m", "segundo"});
  repo.write("a.txt", "a guardado\n");
  repo.git({"stash", "push", "-q", "-m", "primeiro"});
  return repo;
}

GitRepo GitSandbox::remote(const std::string& name) {
  const fs::path origin = origin_of(name);
  const fs::path backup = root_ / (name + "-backup.git");
  run(root_, {"init", "-q", "--bare", "-b", "main", origin.string()});
  run(root_, {"init", "-q", "--bare", "-b", "main", backup.string()});

  GitRepo seed = init(name + "-seed");
  seed.write("conflict.txt", "base\n");
  seed.commit_all("feat: base");
  seed.git({"remote", "add", "origin", origin.string()});
  // All four branches are cut at the base commit, before any of them moves on.
  for (const char* branch : {"ahead", "behind", "diverged", "gone"}) seed.git({"branch", branch});
  seed.git({"push", "-q", "origin", "main", "ahead", "behind", "diverged", "gone"});
  // Commits that the clone will find on origin only.
  for (const char* branch : {"behind", "diverged"}) {
    seed.git({"switch", "-q", branch});
    // These counts must agree with the HEAD~3 and HEAD~2 resets below, which take the local
    // branches back to the base commit.
    const int count = std::string(branch) == "behind" ? 3 : 2;
    for (int i = 0; i < count; ++i) {
      seed.write(std::string(branch) + ".txt", std::to_string(i) + "\n");
      seed.commit_all("feat: " + std::string(branch) + " " + std::to_string(i));
    }
    seed.git({"push", "-q", "origin", branch});
  }

  GitRepo repo(*this, root_ / name);
  run(root_, {"clone", "-q", origin.string(), repo.dir()});
  repo.git({"remote", "add", "backup", backup.string()});
  repo.git({"fetch", "-q", "backup"});
  // The tracking branches are made while origin still has all four, so "gone" gets an upstream
  // that can vanish later.
  for (const char* branch : {"ahead", "behind", "diverged", "gone"})
    repo.git({"branch", "-q", "--track", branch, std::string("origin/") + branch});
  repo.git({"switch", "-q", "behind"});
  repo.git({"reset", "-q", "--hard", "HEAD~3"});
  repo.git({"switch", "-q", "diverged"});
  repo.git({"reset", "-q", "--hard", "HEAD~2"});
  repo.write("local.txt", "local\n");
  repo.commit_all("feat: diverged local");
  repo.git({"switch", "-q", "ahead"});
  for (int i = 0; i < 2; ++i) {
    repo.write("ahead.txt", std::to_string(i) + "\n");
    repo.commit_all("feat: ahead " + std::to_string(i));
  }
  // Cut from the local branch "ahead", it points at the same commit and gets no upstream.
  repo.git({"switch", "-q", "-c", "local-only"});
  repo.git({"switch", "-q", "main"});
  // The deletion comes last. The pruning fetch then drops origin/gone, while the local branch
  // keeps the name of its upstream in the configuration.
  seed.git({"push", "-q", "origin", "--delete", "gone"});
  repo.git({"fetch", "-q", "--prune", "origin"});
  return repo;
}

// Files are spread over at most 100 folders by their number: file 123 is d23/f123.txt. More than
// one commit needs at least one file, because the file to change is chosen modulo `files`.
GitRepo GitSandbox::big(const std::string& name, int files, int commits) {
  GitRepo repo = init(name);
  std::ostringstream stream;
  auto blob_line = [](int i) { return "linha do arquivo " + std::to_string(i) + "\n"; };
  for (int c = 0; c < commits; ++c) {
    const std::string message = "feat: commit " + std::to_string(c) + "\n";
    // No parent is named, so each commit follows the branch's current tip in the stream. Dates are
    // one second apart and do not use the sandbox clock. The data length counts bytes, final line
    // feed included: "feat: commit 0" gives 15.
    stream << "commit refs/heads/main\n"
           << "committer Korvane Teste <teste@korvane.invalid> " << kEpoch + c << " +0000\n"
           << "data " << message.size() << "\n" << message;
    if (c == 0) {
      for (int i = 0; i < files; ++i) {
        const std::string data = blob_line(i);
        stream << "M 100644 inline d" << i % 100 << "/f" << i << ".txt\ndata " << data.size() << "\n" << data;
      }
    } else {
      // Later commits go round the files in turn: with 5 files, commit 7 rewrites f2.
      const int i = c % files;
      const std::string data = blob_line(i) + "versão " + std::to_string(c) + "\n";
      stream << "M 100644 inline d" << i % 100 << "/f" << i << ".txt\ndata " << data.size() << "\n" << data;
    }
    stream << "\n";
  }
  ChildSpec spec{.program = "git", .args = {"fast-import", "--quiet"}, .cwd = repo.dir(),
                 .stdin_mode = StdioMode::Pipe, .stdout_mode = StdioMode::Null, .stderr_mode = StdioMode::Inherit};
  ChildProcess importer = ChildProcess::start(spec);
  const std::string data = stream.str();
  // A pipe takes only part of a large stream at a time, so the rest is offered again from where
  // the last write ended.
  for (std::size_t done = 0; done < data.size();) {
    const ssize_t n = ::write(importer.stdin_fd(), data.data() + done, data.size() - done);
    if (n <= 0) throw std::runtime_error("git fast-import stopped reading");
    done += static_cast<std::size_t>(n);
  }
  // End of input tells git that the stream is complete; waiting before closing would leave both
  // processes waiting for each other.
  importer.close_stdin();
  if (!importer.wait().success()) throw std::runtime_error("git fast-import failed");
  // fast-import writes objects and the branch only; the reset fills the index and the folder.
  repo.git({"reset", "-q", "--hard", "main"});
  return repo;
}

// Just GitError is turned into text; an exception of another type passes through to the test.
std::string git_error_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const GitError& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace korvane::testing
