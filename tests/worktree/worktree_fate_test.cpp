// Integrating, keeping and discarding a worktree: no path but a confirmed discard loses a
// commit or an uncommitted change, and discard touches only what the application made.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "lifecycle/lifecycle_state.h"
#include "worktree/worktree_project.h"

namespace korvane::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Answers the raw result, so a test can check a refusal as well as a success. Pending files are
// not committed unless the caller asks.
Answer integrate(WorktreeProject& p, const std::string& id, bool commit_pending = false) {
  return p.harness.call("worktree_integrate", {{"id", id}, {"commitPending", commit_pending}});
}

Answer discard(WorktreeProject& p, const std::string& id) { return p.harness.call("worktree_discard", {{"id", id}}); }

TEST(WorktreeIntegrate, CommittedWorkMergesIntoTheBaseBranch) {
  WorktreeProject p;
  const WorktreeRow row = p.concluded();
  GitRepo worktree(p.sandbox, row.path);
  worktree.write("novo.txt", "feito\n");
  const std::string commit = worktree.commit_all("trabalho");
  Answer merged = integrate(p, row.id);
  ASSERT_TRUE(merged.ok()) << merged.data;
  EXPECT_EQ(merged.json()["status"], "merged");
  EXPECT_EQ(merged.json()["conflicts"], json::array());
  // Nothing was pending, so integration made no commit of its own to report.
  EXPECT_EQ(merged.json()["commit"], nullptr);
  // The base branch had not moved since the worktree was made, so the merge fast-forwards: its
  // head becomes the worktree's own commit, with no merge commit.
  EXPECT_EQ(p.repo.head(), commit);
  EXPECT_EQ(p.repo.read("novo.txt"), "feito\n");
  EXPECT_EQ(p.row(row.id).status, "integrada");
  EXPECT_TRUE(fs::exists(row.path)) << "integrate removes nothing";
  EXPECT_TRUE(p.branch_exists(row.branch));
  // The status alone blocks a second integration, although the folder and the branch still exist.
  EXPECT_EQ(integrate(p, row.id).error(),
            "A worktree `" + row.branch + "` já foi integrada; só é possível ver as alterações ou descartá-la.");

  // This worktree gets no commit, so there is nothing to merge. It still ends as integrated, with
  // "up_to_date" telling the two outcomes apart.
  const WorktreeRow idle = p.concluded("parada");
  Answer same = integrate(p, idle.id);
  ASSERT_TRUE(same.ok()) << same.data;
  EXPECT_EQ(same.json()["status"], "up_to_date");
  EXPECT_EQ(p.row(idle.id).status, "integrada");
}

TEST(WorktreeIntegrate, PendingFilesAreCommittedOnlyWhenAsked) {
  WorktreeProject p;
  const WorktreeRow row = p.concluded();
  GitRepo worktree(p.sandbox, row.path);
  worktree.write("a.txt", "mudou\n");
  // a.txt is already tracked and b.txt is new; the count of 2 in the refusal shows that untracked
  // files are included.
  worktree.write("b.txt", "novo\n");
  const std::string before = worktree.head();
  EXPECT_EQ(integrate(p, row.id, false).error(),
            "A worktree tem 2 arquivo(s) não commitado(s); confirme o commit das alterações para integrar.");
  // The refusal leaves the head and the files as they were, so the same worktree can be integrated
  // below with consent.
  EXPECT_EQ(worktree.head(), before);
  EXPECT_EQ(worktree.read("b.txt"), "novo\n");

  Answer merged = integrate(p, row.id, true);
  ASSERT_TRUE(merged.ok()) << merged.data;
  // The reported commit is the one made in the worktree from the pending files, before the merge.
  EXPECT_EQ(merged.json()["commit"], worktree.head());
  EXPECT_EQ(worktree.git({"log", "-1", "--format=%B"}), "korvane: run r1");
  EXPECT_EQ(p.repo.read("b.txt"), "novo\n");
  EXPECT_EQ(p.repo.git({"status", "--porcelain"}), "");
}

TEST(WorktreeIntegrate, AConflictIsAbortedAndKeepsEverything) {
  WorktreeProject p;
  const WorktreeRow row = p.concluded();
  GitRepo worktree(p.sandbox, row.path);
  worktree.write("a.txt", "da worktree\n");
  // Both sides change a.txt from the same starting point, one committed and one pending, so the
  // merge has to conflict.
  p.repo.write("a.txt", "da principal\n");
  const std::string main_head = p.repo.commit_all("na principal");
  Answer aborted = integrate(p, row.id, true);
  ASSERT_TRUE(aborted.ok()) << aborted.data;
  EXPECT_EQ(aborted.json()["status"], "conflict_aborted");
  EXPECT_EQ(aborted.json()["conflicts"], json::array({"a.txt"}));
  // The pending change was committed before the merge was tried. Aborting the merge doesn't take
  // that commit back: the branch still points to it, as checked below.
  EXPECT_EQ(aborted.json()["commit"], worktree.head());
  EXPECT_EQ(p.repo.head(), main_head);
  EXPECT_EQ(p.repo.git({"status", "--porcelain"}), "");
  EXPECT_EQ(p.repo.read("a.txt"), "da principal\n");
  // MERGE_HEAD exists while a merge is under way, so failing to resolve it shows that the merge
  // was really ended.
  EXPECT_NE(p.repo.try_git({"rev-parse", "-q", "--verify", "MERGE_HEAD"}).status, 0);
  EXPECT_EQ(p.repo.rev(row.branch), worktree.head());
  EXPECT_EQ(worktree.read("a.txt"), "da worktree\n");
  // The status stays "concluida", which integration accepts, so it can be tried again once the
  // conflict is settled.
  EXPECT_EQ(p.row(row.id).status, "concluida");
}

TEST(WorktreeIntegrate, RefusalsComeBeforeAnyChange) {
  WorktreeProject p;
  const WorktreeRow row = p.concluded();
  GitRepo worktree(p.sandbox, row.path);
  // Left pending on purpose: if a refusal came after the commit of pending files, the worktree's
  // head would move and the loop would notice.
  worktree.write("pendente.txt", "p\n");
  const std::string worktree_head = worktree.head();
  const std::string main_head = p.repo.head();
  // Added to the harness by the "principal ocupada" case itself, so the cases before it run
  // without this state.
  auto lifecycle = std::make_shared<LifecycleState>();

  // One obstacle to integration: arrange puts it in place and restore takes it away. The cases
  // share a repository and a row, so each restore has to bring back the starting state for the
  // next case.
  struct Case {
    const char* name;
    std::function<void()> arrange, restore;
    std::string error;
  };
  const Case cases[] = {
      {"base suja", [&] { p.repo.write("a.txt", "sujo\n"); }, [&] { p.repo.git({"checkout", "--", "a.txt"}); },
       "A árvore principal tem alterações não commitadas em arquivos rastreados; faça commit delas antes de integrar."},
      {"outra branch", [&] { p.repo.git({"checkout", "-q", "-b", "outra"}); }, [&] { p.repo.git({"checkout", "-q", "main"}); },
       "A árvore principal está na branch `outra`, mas a worktree foi criada a partir de `main`; faça checkout de `main` "
       "para integrar."},
      {"head destacado", [&] { p.repo.git({"checkout", "-q", "--detach"}); }, [&] { p.repo.git({"checkout", "-q", "main"}); },
       "A árvore principal está com HEAD destacado, mas a worktree foi criada a partir de `main`; faça checkout de `main` "
       "para integrar."},
      {"principal ocupada",
       [&] {
         // The run is filed under the project's own path, which makes the main tree busy and not
         // the worktree.
         lifecycle->put_run(p.project, ActiveExecution{"run", p.project, std::nullopt, "run"});
         p.harness.add_state(lifecycle);
       },
       [&] { lifecycle->remove_run(p.project); },
       "Há um run ou uma sessão em execução na árvore principal; aguarde o fim antes de integrar."},
      {"worktree ocupada", [&] { p.executions->register_running_worktree(row.path); },
       [&] { p.executions->forget_project_executions(row.path); }, "Aguarde o fim da execução nesta worktree."},
      {"órfã", [&] { ASSERT_TRUE(worktree_set_status(p.temp.store(), row.id, "orfa")); },
       [&] { ASSERT_TRUE(worktree_set_status(p.temp.store(), row.id, "concluida")); },
       "A worktree `" + row.branch + "` está com status `orfa` e não pode ser integrada."},
  };
  for (const auto& c : cases) {
    c.arrange();
    // Consent to commit is given, so the pending file can't be the cause of the refusal.
    EXPECT_EQ(integrate(p, row.id, true).error(), c.error) << c.name;
    // Restored before the checks, because the orphan case changes the row's status, which must
    // read "concluida" again.
    c.restore();
    EXPECT_EQ(worktree.head(), worktree_head) << c.name;
    EXPECT_TRUE(worktree.exists("pendente.txt")) << c.name;
    EXPECT_EQ(p.repo.rev("main"), main_head) << c.name;
    EXPECT_EQ(p.row(row.id).status, "concluida") << c.name;
  }
  EXPECT_EQ(integrate(p, "nenhuma").error(), "Worktree `nenhuma` não encontrada.");
}

TEST(WorktreeIntegrate, ALockedWorktreeIsIntegratedAndStaysLocked) {
  WorktreeProject p;
  const WorktreeRow row = p.concluded();
  p.repo.git({"worktree", "lock", "--reason", "em uso", row.path});
  GitRepo(p.sandbox, row.path).write("c.txt", "c\n");
  Answer merged = integrate(p, row.id, true);
  ASSERT_TRUE(merged.ok()) << merged.data;
  EXPECT_EQ(p.repo.read("c.txt"), "c\n");
  // The lock guards against removal, and integration removes nothing, so it neither stops at the
  // lock nor lifts it. The reason given above must still be listed.
  EXPECT_NE(p.repo.git({"worktree", "list", "--porcelain"}).find("locked em uso"), std::string::npos);
}

TEST(WorktreeKeep, OnlyConcludedWorktreesAreKept) {
  WorktreeProject p;
  const WorktreeRow row = p.concluded();
  Answer kept = p.harness.call("worktree_keep", {{"id", row.id}});
  ASSERT_TRUE(kept.ok()) << kept.data;
  EXPECT_EQ(kept.json()["status"], "mantida");
  EXPECT_EQ(kept.json()["outcome"], "ok");
  EXPECT_EQ(kept.json()["orphanCause"], nullptr);
  // The first call moved the row to "mantida", so repeating it is refused and isn't treated as a
  // harmless success.
  EXPECT_EQ(p.harness.call("worktree_keep", {{"id", row.id}}).error(),
            "Só uma worktree concluída pode ser mantida; `" + row.branch + "` está com status `mantida`.");
  // Creating a run leaves its worktree registered as running, so this refusal speaks of the
  // execution and not of the status.
  const std::string active = p.create("run", "ativa").json()["id"];
  EXPECT_EQ(p.harness.call("worktree_keep", {{"id", active}}).error(), "Aguarde o fim da execução nesta worktree.");
}

TEST(WorktreeDiscard, RemovesFolderBranchAndRowEvenWithUnintegratedWork) {
  WorktreeProject p;
  const WorktreeRow row = p.concluded();
  GitRepo worktree(p.sandbox, row.path);
  // One commit and one uncommitted file are both at stake. The listing counts commits, so
  // commitsAhead is 1.
  worktree.write("b.txt", "b\n");
  worktree.commit_all("não integrado");
  worktree.write("c.txt", "c\n");
  EXPECT_EQ(p.listed(row.id)["commitsAhead"], 1);
  Answer done = discard(p, row.id);
  ASSERT_TRUE(done.ok()) << done.data;
  EXPECT_FALSE(fs::exists(row.path));
  EXPECT_FALSE(p.branch_exists(row.branch));
  EXPECT_FALSE(p.has_row(row.id));
  EXPECT_EQ(p.repo.git({"worktree", "list", "--porcelain"}).find(row.path), std::string::npos);
  // The row is gone, so a repeated discard is told that the worktree wasn't found.
  EXPECT_EQ(discard(p, row.id).error(), "Worktree `" + row.id + "` não encontrada.");
}

TEST(WorktreeDiscard, MissingFoldersArePrunedAndPartialDiscardsFinish) {
  WorktreeProject p;
  const WorktreeRow deleted = p.concluded("apagada");
  // Deleted without telling git, which goes on listing the worktree until its record is pruned.
  // Discard has to clear that record before the branch can go, since git won't delete a branch
  // that a worktree has checked out.
  fs::remove_all(deleted.path);
  ASSERT_TRUE(discard(p, deleted.id).ok());
  EXPECT_FALSE(p.branch_exists(deleted.branch));
  EXPECT_EQ(p.repo.git({"worktree", "list", "--porcelain"}).find(deleted.path), std::string::npos);

  // A discard stopped after git let go of the folder: the next one finishes the branch and the row.
  const WorktreeRow partial = p.concluded("parcial");
  // Removes the folder and git's record of it but leaves the branch, just the state an interrupted
  // discard would be in.
  p.repo.git({"worktree", "remove", "--force", partial.path});
  ASSERT_TRUE(discard(p, partial.id).ok());
  EXPECT_FALSE(p.branch_exists(partial.branch));
  EXPECT_FALSE(p.has_row(partial.id));
}

TEST(WorktreeDiscard, LockedForeignAndMisplacedWorktreesAreRefusedUntouched) {
  WorktreeProject p;
  const WorktreeRow locked = p.concluded("bloqueada");
  p.repo.git({"worktree", "lock", locked.path});
  EXPECT_EQ(discard(p, locked.id).error(), "Recusado: a worktree `" + locked.path +
                                               "` está bloqueada no git; desbloqueie-a (git worktree unlock) antes de descartar.");
  // A refusal has to come before the first removal, so the folder, the branch and the row are all
  // checked.
  EXPECT_TRUE(fs::exists(fs::path(locked.path) / "a.txt"));
  EXPECT_TRUE(p.branch_exists(locked.branch));
  EXPECT_TRUE(p.has_row(locked.id));

  // A worktree of the user's, outside the application's folder, whose folder is gone too.
  const fs::path foreign = p.sandbox.root() / "alheia";
  p.repo.git({"worktree", "add", "-q", "-b", "alheia", foreign.string()});
  fs::remove_all(foreign);
  const WorktreeRow gone = p.concluded("sumiu");
  fs::remove_all(gone.path);
  // Pruning works on the whole repository: clearing the record of the missing folder here would
  // also drop the user's, whose folder is missing as well. Discard therefore refuses and leaves
  // both records in place.
  EXPECT_EQ(discard(p, gone.id).error(), "Recusado: `git worktree prune` também removeria `" + foreign.string() +
                                             "`, que não é uma worktree do app; remova-a manualmente.");
  EXPECT_NE(p.repo.git({"worktree", "list", "--porcelain"}).find(foreign.string()), std::string::npos);
  EXPECT_TRUE(p.branch_exists(gone.branch));

  const std::string folder = p.worktrees_folder();
  const fs::path outside = p.sandbox.root() / "fora";
  fs::create_directories(outside / "dentro");
  fs::create_directories(folder + "/fundo/mais");
  // Three places that are refused: outside the application's folder, two levels below it, and the
  // folder itself. A worktree has to be a direct child, as deleting the last of these would take
  // all the others with it.
  const std::pair<std::string, std::string> misplaced[] = {
      {outside.string(), outside.string()}, {folder + "/fundo/mais", folder + "/fundo/mais"}, {folder, folder}};
  int n = 0;
  for (const auto& [path, shown] : misplaced) {
    const std::string id = "mal-" + std::to_string(n++);
    // Inserted straight into the store, since creation places its worktrees directly under the
    // folder. The ids run from mal-0 to mal-2.
    ASSERT_TRUE(worktree_insert(p.temp.store(), WorktreeRow{id, p.project, path, "", "", "", "run", std::nullopt,
                                                            std::nullopt, "orfa", std::nullopt, 1, std::nullopt}));
    EXPECT_EQ(discard(p, id).error(),
              "Recusado: `" + shown + "` não está sob `" + folder + "`; o app só remove worktrees que ele criou.");
    EXPECT_TRUE(fs::exists(path));
  }
  // The path is a direct child and passes the check of the place, so the refusal comes from the
  // branch name. Otherwise discarding this row would delete main.
  const WorktreeRow odd{"mal-branch", p.project, folder + "/x", "main", "", "", "run", std::nullopt, std::nullopt, "orfa",
                        std::nullopt, 1, std::nullopt};
  ASSERT_TRUE(worktree_insert(p.temp.store(), odd));
  EXPECT_EQ(discard(p, odd.id).error(), "Recusado: a branch `main` não é uma branch `korvane/*` criada pelo app.");
  EXPECT_TRUE(p.branch_exists("main"));
}

TEST(WorktreeDiscard, AHandMadeFolderGoesWithoutFollowingItsLinks) {
  WorktreeProject p;
  const fs::path target = p.sandbox.root() / "alvo.txt";
  std::ofstream(target) << "fica\n";
  // Directly under the worktrees folder, where discard is allowed, but made without git or a row.
  const fs::path folder = fs::path(p.worktrees_folder()) / "feita-a-mao";
  fs::create_directories(folder / "sub");
  fs::create_symlink(target, folder / "sub" / "link");
  // This link leads to the project itself. Removal must delete the link and not descend into it,
  // or the user's files would go too.
  fs::create_directory_symlink(p.project, folder / "projeto");
  const json records = p.list();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["branch"], "");
  Answer done = discard(p, records[0]["id"]);
  ASSERT_TRUE(done.ok()) << done.data;
  EXPECT_FALSE(fs::exists(folder));
  // The targets of both links must outlive the folder: the file keeps its text and the project
  // keeps a.txt.
  EXPECT_EQ(read_file_text(target), "fica\n");
  EXPECT_TRUE(fs::exists(fs::path(p.project) / "a.txt"));
  EXPECT_TRUE(p.branch_exists("main"));
}

}  // namespace
}  // namespace korvane::testing
