/*
 * Creates a git worktree on a branch of its own and stores its row, once the project is known to
 * allow it. `worktree_create` checks the kind and turns git errors into failures; `create` checks
 * the project and the command or document, then tries stamps until folder, branch and id are free.
 * Within an attempt the order matters: the folder is reserved, git makes it, the row is stored,
 * and a failing step undoes those before it. The availability check also serves callers directly.
 */
#include "worktree/worktree_create.h"

#include <cerrno>
#include <mutex>
#include <random>
#include <set>
#include <system_error>

#include "git/git_executable.h"
#include "git/git_runner.h"
#include "git/git_text.h"
#include "git/repo_guards.h"
#include "platform/canonical_path.h"
#include "platform/child_process.h"
#include "util/path_components.h"
#include "util/utf8.h"
#include "util/white_space.h"
#include "worktree/worktree_executions.h"
#include "worktree/worktree_paths.h"
#include "worktree/worktree_records.h"

namespace korvane {
namespace {

constexpr const char* kNoGitReason = "Worktree indisponível: o projeto não é um repositório git.";
constexpr const char* kDetachedReason = "Worktree indisponível: HEAD destacado — faça checkout de um branch.";

WorktreeAvailability unavailable(const char* code, std::string reason) {
  return {false, std::string(code), std::move(reason), std::nullopt, std::nullopt};
}

// A probe run of git: its output, or the error that kept it from starting.
struct ProbeRun {
  // Empty only when git did not start; a git that ran and failed still has its output here.
  std::optional<GitOutput> output;
  std::error_code start_error;
};

// Reports a failed start as a value, and a missing executable with the code for a missing file, so
// the availability check can tell absent git from a broken repository.
ProbeRun run_git_output(const std::string& dir, const GitArgs& args) {
  auto git = git_executable();
  if (!git) return {std::nullopt, std::make_error_code(std::errc::no_such_file_or_directory)};
  ChildSpec spec{.program = std::move(*git), .args = args, .cwd = dir};
  // Git must not wait for credentials or open a pager, and the C locale keeps its messages the
  // same under any user language.
  spec.env = {{"GIT_TERMINAL_PROMPT", "0"}, {"GIT_PAGER", "cat"}, {"LC_ALL", "C"}};
  try {
    CapturedRun run = run_captured(spec);
    return {GitOutput{std::move(run.out), std::move(run.err), static_cast<std::uint32_t>(run.status.code), run.status.signal}, {}};
  } catch (const std::system_error& e) {
    return {std::nullopt, e.code()};
  }
}

std::optional<std::string> git_stdout_if_ok(const std::string& dir, const GitArgs& args) {
  ProbeRun run = run_git_output(dir, args);
  // A failed start, a failing exit and empty output all become none, so callers cannot tell them
  // apart.
  if (!run.output || !run.output->ok()) return std::nullopt;
  std::string out = decode_trimmed(run.output->out);
  if (out.empty()) return std::nullopt;
  return out;
}

// 16 unpredictable bits for a stamp suffix.
std::uint16_t random_suffix() {
  // The generator changes with each draw and is shared by all threads, hence the mutex; it is
  // seeded once per process.
  static std::mutex mutex;
  static std::mt19937 generator{std::random_device{}()};
  std::lock_guard lock(mutex);
  return static_cast<std::uint16_t>(generator() & 0xFFFF);
}

bool is_session_command(const std::string& command) {
  return command == "init" || command == "planning" || command == "ai-context" || command == "chat";
}

// The components of `path` after the leading `root`, or none when `root` does not lead it.
std::optional<std::vector<std::string>> components_after(const std::string& root, const std::string& path) {
  auto inner = path_components(path), outer = path_components(root);
  // Must come before the slice, which would start past the end for a path shorter than the root.
  // With root `/p`, the path `/p/docs/f.md` leaves `docs` and `f.md`.
  if (!path_is_within(path, root)) return std::nullopt;
  return std::vector<std::string>(inner.begin() + static_cast<std::ptrdiff_t>(outer.size()), inner.end());
}

// The phases document as a path in the repository (components joined with `/`), committed at
// `head`; relative documents are taken from the project, absolute ones must lie in it.
Result<> check_phases_document(const std::string& project, const std::string& head, const std::optional<std::string>& doc_arg) {
  // A missing document and a blank one are treated alike.
  const std::string doc(trim_white_space(doc_arg.value_or("")));
  if (doc.empty()) return Failure{"Informe o documento de fases para executar em worktree."};
  const Failure outside{"O documento de fases `" + doc +
                        "` está fora da pasta do projeto; use um documento dentro do projeto, commitado em HEAD, "
                        "para executar em worktree."};
  // `..` is refused rather than resolved, because comparing components would count `/p/../x` as
  // inside `/p`.
  auto parts = path_components(doc);
  for (const auto& part : parts)
    if (part == ".." || !is_valid_utf8(part)) return outside;
  if (doc.front() == '/') {
    // The text comparisons come first, and the document itself is resolved only when they fail. If
    // `/link` points to `/real` and the project is `/real/p`, then `/link/p/f.md` fits only after
    // resolving and gives `f.md`.
    auto relative = components_after(project, doc);
    if (!relative) relative = components_after(canonicalize_or_keep(project), doc);
    if (!relative) {
      auto resolved = canonical_path(doc);
      if (!resolved) return outside;
      relative = components_after(project, resolved->string());
      if (!relative) return outside;
    }
    parts = std::move(*relative);
  }
  // The project folder itself, or `.`, leaves no components and is no document.
  if (parts.empty()) return outside;
  std::string repository_path;
  for (const auto& part : parts) {
    // Checked again, as resolving may have brought in components that the first pass did not see.
    if (part.empty() || part == ".." || !is_valid_utf8(part)) return outside;
    repository_path += (repository_path.empty() ? "" : "/") + part;
  }
  // Looks in the commit, not the working folder: the new worktree starts from `head` and would
  // lack an uncommitted document. Uncommitted edits to a committed one go unnoticed.
  const GitOutput found = run_git(project, {"cat-file", "-e", head + ":" + repository_path});
  if (!found.ok())
    return Failure{"O documento de fases `" + doc + "` não está commitado em HEAD; faça commit dele antes de executar em worktree."};
  return {};
}

// Undoes a `git worktree add` whose row could not be stored; what fails here stays for discard.
void roll_back_worktree(const std::string& project, const std::string& folder, const std::string& branch) {
  // The folder goes first, since git refuses to delete a branch that a worktree has checked out.
  // `--end-of-options` keeps a name with a leading dash from being read as an option.
  for (const GitArgs& args : {GitArgs{"worktree", "remove", "--force", "--end-of-options", folder},
                              GitArgs{"branch", "-D", "--end-of-options", branch}}) {
    // Each command has its own try, so a failed removal does not skip the branch.
    try {
      run_git_checked(project, args);
    } catch (const GitError&) {
    }
  }
}

Result<nlohmann::ordered_json> create(Store& store, WorktreeExecutions& executions, const std::filesystem::path& data_dir,
                                      const WorktreeRequest& request, const std::string& kind, std::int64_t now) {
  const std::string trimmed_project(trim_white_space(request.project));
  // Checked anew, since the repository can change after an earlier availability answer.
  const WorktreeAvailability availability = worktree_availability_check(trimmed_project);
  if (!availability.available) return Failure{availability.reason.value_or(kNoGitReason)};
  if (!availability.base_branch || !availability.head) return Failure{kDetachedReason};
  // One commit serves the document check, the new branch and the stored row, even if the project's
  // HEAD moves meanwhile.
  const std::string& head = *availability.head;
  const std::string project = canonicalize_or_keep(trimmed_project);

  // Stays empty for a run; only a session has a command, and only a run needs a phases document.
  std::optional<std::string> command;
  if (kind == "session") {
    const std::string slug(trim_white_space(request.slug));
    if (!is_session_command(slug)) return Failure{"comando de sessão desconhecido: " + slug};
    command = slug;
  } else if (auto checked = check_phases_document(project, head, request.doc); !checked) {
    return checked.failure();
  }

  const std::string slug = worktree_slug(request.slug);
  const std::filesystem::path folder_path = worktrees_dir(data_dir, project);
  std::error_code made;
  std::filesystem::create_directories(folder_path, made);
  // A folder that already exists is no error here.
  if (made) return Failure{"não foi possível criar `" + folder_path.string() + "`: " + made.message()};
  // Resolved after its creation, when the whole path exists.
  const std::string worktrees = canonicalize_or_keep(folder_path.string());
  const std::string hash16 = project_hash16(project);

  std::optional<std::string> last_error;
  std::set<std::string> tried;
  // The first attempt uses the time alone; later ones add a random suffix, so creations that share
  // a time can part.
  for (int attempt = 0; attempt < 32; ++attempt) {
    const std::string stamp = attempt == 0 ? worktree_stamp(now) : worktree_stamp(now, random_suffix());
    // A repeated stamp uses up an attempt without asking git again.
    if (!tried.insert(stamp).second) continue;
    // The stamp ties the three names together: slug `x` and stamp `S` give branch `korvane/x-S`,
    // folder `S` under the worktrees folder, and an id ending in `-S`.
    const std::string branch = "korvane/" + slug + "-" + stamp;
    const std::string folder = (std::filesystem::path(worktrees) / stamp).string();
    const std::string id = hash16 + "-" + stamp;
    std::error_code probe;
    // The link itself is examined, so a dangling one counts as taken, and so does a place that
    // cannot be examined.
    if (std::filesystem::symlink_status(folder, probe).type() != std::filesystem::file_type::not_found) continue;
    try {
      if (branch_exists(project, branch)) continue;
    } catch (const GitError& e) {
      // Kept so that the user reads git's own error if no attempt succeeds.
      last_error = e.what();
      continue;
    }
    auto existing = worktree_get(store, id);
    // A failed read and an id already in the store both lead to the next stamp.
    if (!existing || *existing) continue;

    // Ends the creation at once instead of trying another stamp.
    if (!check_ref_format_branch(project, branch)) return Failure{"nome de branch inválido para a worktree: `" + branch + "`"};
    // Reserved before git makes the folder, so that a scan meanwhile never takes it for an orphan.
    executions.register_running_worktree(folder);
    try {
      run_git_checked(project, {"worktree", "add", "-b", branch, "--end-of-options", folder, head});
    } catch (const GitError& e) {
      // Gives the reservation up, as no worktree came of it.
      executions.forget_project_executions(folder);
      return Failure{std::string("Falha ao criar a worktree: ") + e.what()};
    }
    // Stored only after git has succeeded, so a failed `git worktree add` leaves no row behind.
    const WorktreeRow row{id,  project,  folder,       branch,       *availability.base_branch, head, kind, command,
                          std::nullopt, "ativa", std::nullopt, now, std::nullopt};
    if (auto inserted = worktree_insert(store, row); !inserted) {
      // Undone while the folder is still reserved, so a scan does not meet it half removed.
      roll_back_worktree(project, folder, branch);
      executions.forget_project_executions(folder);
      return inserted.failure();
    }
    // The reservation stays in place on success.
    return worktree_record_from_row(row, 0, 0, std::nullopt);
  }
  if (last_error) return Failure{*last_error};
  return Failure{"não foi possível gerar um identificador de worktree livre; tente de novo."};
}

}  // namespace

// Absent values become null instead of being left out, so the five members are present in every
// answer.
nlohmann::ordered_json WorktreeAvailability::to_json() const {
  auto optional_text = [](const std::optional<std::string>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
  };
  nlohmann::ordered_json out;
  out["available"] = available;
  out["code"] = optional_text(code);
  out["reason"] = optional_text(reason);
  out["baseBranch"] = optional_text(base_branch);
  out["head"] = optional_text(head);
  return out;
}

// Goes from file checks to git runs and answers the first obstacle found, each kind with its own
// code.
WorktreeAvailability worktree_availability_check(const std::string& project) {
  if (!is_directory_at(project) || !has_git(project)) return unavailable("sem-git", kNoGitReason);
  ProbeRun probe = run_git_output(project, {"rev-parse", "--git-dir"});
  if (!probe.output) {
    if (probe.start_error == std::errc::no_such_file_or_directory)
      return unavailable("git-ausente", "Worktree indisponível: git não encontrado no PATH.");
    return unavailable("repo-invalido", "Worktree indisponível: repositório git inválido (" + probe.start_error.message() + ").");
  }
  if (!probe.output->ok()) {
    std::string detail = git_failure_output(*probe.output);
    // Falls back on the exit status when git failed without a message.
    if (detail.empty()) detail = exit_status_text(*probe.output);
    return unavailable("repo-invalido", "Worktree indisponível: repositório git inválido (" + trim_text(detail) + ").");
  }
  // `^{commit}` demands that HEAD lead to a real commit, which fails in a fresh repository.
  auto head = git_stdout_if_ok(project, {"rev-parse", "-q", "--verify", "HEAD^{commit}"});
  auto branch = git_stdout_if_ok(project, {"symbolic-ref", "-q", "--short", "HEAD"});
  // Tested before the branch: a fresh repository already names a branch but has no commit, while a
  // detached HEAD has a commit but no branch.
  if (!head) return unavailable("sem-commit", "Worktree indisponível: o repositório ainda não tem commit.");
  if (!branch) return unavailable("head-destacado", kDetachedReason);
  return {true, std::nullopt, std::nullopt, std::move(branch), std::move(head)};
}

Result<nlohmann::ordered_json> worktree_create(Store& store, WorktreeExecutions& executions,
                                               const std::filesystem::path& data_dir, const WorktreeRequest& request,
                                               std::int64_t now) {
  const std::string kind(trim_white_space(request.kind));
  // Compared trimmed, but quoted in the message as it was sent.
  if (kind != "run" && kind != "session") return Failure{"tipo de execução inválido: `" + request.kind + "`"};
  // Git errors that `create` does not handle itself become a failure here; other exceptions pass
  // through.
  try {
    return create(store, executions, data_dir, request, kind, now);
  } catch (const GitError& e) {
    return Failure{e.what()};
  }
}

}  // namespace korvane
