// Whether a project can have a worktree, and creating one for a run or a session.
#include <filesystem>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "worktree/worktree_create.h"
#include "worktree/worktree_paths.h"
#include "worktree/worktree_project.h"

namespace korvane::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Checks what holds for each answer before reducing it to its code: a code and a reason come
// together, they are absent exactly when a worktree is available, and then both the base branch
// and the head are given. Success becomes "disponível", so it can share a table with the refusals.
std::string code_of(const std::string& folder) {
  const WorktreeAvailability a = worktree_availability_check(folder);
  EXPECT_EQ(a.available, !a.code.has_value());
  EXPECT_EQ(a.code.has_value(), a.reason.has_value());
  EXPECT_EQ(a.available, a.base_branch.has_value() && a.head.has_value());
  return a.code.value_or("disponível");
}

TEST(WorktreeAvailability, EachReasonIsToldApart) {
  GitSandbox sandbox;
  GitRepo ok = sandbox.history();
  GitRepo broken = sandbox.empty("broken");
  // HEAD now holds neither a reference nor a commit id, while .git is still there. That separates
  // a broken repository from a folder without git.
  std::ofstream(broken.path() / ".git" / "HEAD", std::ios::trunc) << "lixo\n";
  const std::pair<std::string, std::string> cases[] = {
      {ok.dir(), "disponível"},
      {(sandbox.root() / "nenhuma").string(), "sem-git"},
      {sandbox.not_git().string(), "sem-git"},
      {sandbox.detached().dir(), "head-destacado"},
      {sandbox.empty().dir(), "sem-commit"},
      {broken.dir(), "repo-invalido"},
  };
  for (const auto& [folder, code] : cases) EXPECT_EQ(code_of(folder), code) << folder;

  const WorktreeAvailability available = worktree_availability_check(ok.dir());
  EXPECT_EQ(available.base_branch, "main");
  EXPECT_EQ(available.head, ok.head());
  // Compared as text through ordered_json, so the order of the keys counts and the absent code and
  // reason must appear as null.
  EXPECT_EQ(available.to_json().dump(),
            nlohmann::ordered_json({{"available", true}, {"code", nullptr}, {"reason", nullptr}, {"baseBranch", "main"}, {"head", ok.head()}}).dump());
  EXPECT_EQ(worktree_availability_check(sandbox.detached("d2").dir()).reason,
            "Worktree indisponível: HEAD destacado — faça checkout de um branch.");
  // Just the beginning is compared; the detail inside the parentheses is left open.
  EXPECT_EQ(worktree_availability_check(broken.dir()).reason->rfind("Worktree indisponível: repositório git inválido (", 0), 0u);

  const fs::path empty_path = sandbox.root() / "sem-programas";
  fs::create_directories(empty_path);
  // From here on PATH leads to an empty folder. This comes last because the cases above expect git
  // to be found.
  sandbox.env().set("PATH", empty_path.string());
  EXPECT_EQ(code_of(ok.dir()), "git-ausente");
  EXPECT_EQ(worktree_availability_check(ok.dir()).reason, "Worktree indisponível: git não encontrado no PATH.");
  EXPECT_EQ(code_of(sandbox.not_git("plain2").string()), "sem-git") << "no git needed to tell a plain folder";
}

TEST(WorktreeCreate, ARunGetsAFolderABranchAndAnActiveRow) {
  WorktreeProject p;
  // The title is turned into the branch's slug, "implementacao-inicial", without accents, capitals
  // or punctuation. The spaces around the document's path must not stop it from being found.
  Answer made = p.create("run", "Implementação Inicial!!", std::string(" ") + kPhasesDoc + " ");
  ASSERT_TRUE(made.ok()) << made.data;
  const json record = made.json();
  // Cuts off the folder and the slash after it, leaving the stamp that the folder, the id and the
  // branch share.
  const std::string stamp = record["path"].get<std::string>().substr(p.worktrees_folder().size() + 1);
  EXPECT_TRUE(std::regex_match(stamp, std::regex("[0-9]{4}-[0-9]{6}"))) << stamp;
  EXPECT_EQ(record["id"], project_hash16(p.project) + "-" + stamp);
  EXPECT_EQ(record["branch"], "korvane/implementacao-inicial-" + stamp);
  EXPECT_EQ(record["project"], p.project);
  EXPECT_EQ(record["baseBranch"], "main");
  EXPECT_EQ(record["baseCommit"], p.repo.head());
  EXPECT_EQ(record["status"], "ativa");
  EXPECT_EQ(record["command"], nullptr);
  EXPECT_EQ(record["commitsAhead"], 0);
  EXPECT_EQ(record["orphanCause"], nullptr);
  EXPECT_TRUE(fs::exists(fs::path(record["path"].get<std::string>()) / kPhasesDoc));
  EXPECT_TRUE(p.branch_exists(record["branch"]));
  // Creating the worktree also registers it as running, without a further call.
  EXPECT_TRUE(p.executions->is_running(record["path"]));
  EXPECT_EQ(p.row(record["id"]).status, "ativa");
}

TEST(WorktreeCreate, PhasesDocumentsMustBeCommittedInsideTheProject) {
  WorktreeProject p;
  // Written but not committed: a worktree is checked out from a commit, so this document would be
  // missing there.
  p.repo.write("novo/PHASES.md", "## Phase 1: X\n");
  const std::string outside_tail =
      "` está fora da pasta do projeto; use um documento dentro do projeto, commitado em HEAD, para executar em worktree.";
  const std::pair<std::string, std::string> refused[] = {
      {"", "Informe o documento de fases para executar em worktree."},
      {"novo/PHASES.md",
       "O documento de fases `novo/PHASES.md` não está commitado em HEAD; faça commit dele antes de executar em worktree."},
      {"../proj/.spec/features/login/PHASES.md", "O documento de fases `../proj/.spec/features/login/PHASES.md" + outside_tail},
      {"/etc/hostname", "O documento de fases `/etc/hostname" + outside_tail},
      {p.project, "O documento de fases `" + p.project + outside_tail},
  };
  for (const auto& [doc, error] : refused) EXPECT_EQ(p.create("run", "x", doc).error(), error) << doc;
  // Refusals come before the branch and the folder are made, so there is nothing to undo.
  EXPECT_EQ(p.repo.git({"branch", "--list", "korvane/*"}), "") << "nothing made by a refusal";
  EXPECT_FALSE(fs::exists(p.worktrees_folder()));

  // Absolute paths are accepted when they lie inside the project, even with a "/./" in them.
  for (const std::string& doc : {p.project + "/./.spec/features/login/PHASES.md", p.repo.dir() + "/" + kPhasesDoc})
    EXPECT_TRUE(p.create("run", "abs", doc).ok()) << doc;
}

TEST(WorktreeCreate, SessionsAndKindsAreChecked) {
  WorktreeProject p;
  // The trailing space is trimmed before the command is checked and recorded, and a session passes
  // without a phases document.
  Answer chat = p.create("session", "chat ", "");
  ASSERT_TRUE(chat.ok()) << chat.data;
  EXPECT_EQ(chat.json()["command"], "chat");
  EXPECT_EQ(chat.json()["kind"], "session");
  EXPECT_EQ(chat.json()["branch"].get<std::string>().rfind("korvane/chat-", 0), 0u);
  EXPECT_EQ(p.create("session", "resumo", "").error(), "comando de sessão desconhecido: resumo");
  EXPECT_EQ(p.create("build", "x", "").error(), "tipo de execução inválido: `build`");
  // The padded " run " passes the check of the kind, so the refusal that comes back is about the
  // project.
  Answer plain = p.harness.call("worktree_create", {{"project", p.sandbox.not_git().string()}, {"kind", " run "}, {"slug", "x"}});
  EXPECT_EQ(plain.error(), "Worktree indisponível: o projeto não é um repositório git.");
}

TEST(WorktreeCreate, TwoInOneSecondGetDistinctStamps) {
  WorktreeProject p;
  const WorktreeRequest request{p.project, "run", "dupla", kPhasesDoc};
  // A fixed time makes the stamp predictable: 1709802902 is 7 March, 09:15:02 UTC, giving
  // 0307-091502. Both calls get it, so the second finds the stamp taken and adds a hyphen and four
  // hexadecimal digits.
  const std::int64_t now = 1709802902;
  auto first = worktree_create(p.temp.store(), *p.executions, p.temp.env().data_dir(), request, now);
  auto second = worktree_create(p.temp.store(), *p.executions, p.temp.env().data_dir(), request, now);
  ASSERT_TRUE(first && second) << (first ? second.error() : first.error());
  EXPECT_EQ((*first)["branch"], "korvane/dupla-0307-091502");
  EXPECT_TRUE(std::regex_match((*second)["branch"].get<std::string>(), std::regex("korvane/dupla-0307-091502-[0-9a-f]{4}")))
      << (*second)["branch"];
}

TEST(WorktreeCreate, AFailedInsertLeavesNoFolderNoBranchAndNoReservation) {
  WorktreeProject p;
  const std::int64_t now = 1709802902;
  const std::string folder = p.worktrees_folder() + "/0307-091502";
  // Another row already holds the folder's path, so the insert after `git worktree add` fails.
  WorktreeRow other{"outra", p.project, folder, "", "", "", "run", std::nullopt, std::nullopt, "orfa", std::nullopt, 1, std::nullopt};
  ASSERT_TRUE(worktree_insert(p.temp.store(), other));
  auto made = worktree_create(p.temp.store(), *p.executions, p.temp.env().data_dir(),
                              WorktreeRequest{p.project, "run", "falha", kPhasesDoc}, now);
  ASSERT_FALSE(made);
  // The prefix shows that creation got as far as the insert, so the checks below are about undoing
  // work and not about an early refusal.
  EXPECT_EQ(made.error().rfind("worktrees insert: ", 0), 0u) << made.error();
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(p.branch_exists("korvane/falha-0307-091502"));
  // Git keeps its own record of worktrees, which deleting the folder alone would leave behind.
  EXPECT_EQ(p.repo.git({"worktree", "list", "--porcelain"}).find(folder), std::string::npos);
  // The folder must not stay marked as running, or it would look busy with no execution in it.
  EXPECT_TRUE(p.executions->running_worktrees_snapshot().empty());
}

}  // namespace
}  // namespace korvane::testing
