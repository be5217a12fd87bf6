import { describe, expect, it } from "vitest";
import {
  cleanupCandidates,
  discardTexts,
  integrateResultText,
  orderWorktrees,
  shortExecutionId,
  worktreeChips,
  worktreeCommitMessage,
  worktreeOutcomeOfEvent,
  worktreeRowButtons,
  worktreeSlug,
  worktreeSummary,
} from "./worktree_rules";
import { record } from "./worktree_record_fixture";

describe("worktree names and messages", () => {
  it.each([
    ["run", ".spec/features/login/PHASES.md", "login"],
    ["run", "./.spec//features/login/fase/PHASES.md", "login"],
    ["run", ".spec\\features\\login\\PHASES.md", "login"],
    ["run", ".spec/features/PHASES.md", "run"],
    ["run", "docs/login/x/PHASES.md", "run"],
    ["run", "", "run"],
    ["session", "planning", "planning"],
  ] as const)("%s %j is named %j", (kind, value, slug) => {
    expect(worktreeSlug(kind, value)).toBe(slug);
  });

  it.each([
    [{ kind: "run", command: null, executionId: "r-1" }, "korvane: run r-1"],
    [{ kind: "run", command: "x", executionId: "  " }, "korvane: run"],
    [{ kind: "session", command: "chat", executionId: " s-9 " }, "korvane: chat s-9"],
    [{ kind: "session", command: null, executionId: null }, "korvane: session"],
  ] as const)("the integration commit of %j reads %j", (fields, message) => {
    expect(worktreeCommitMessage(fields)).toBe(message);
  });

  it.each([
    ["0123456789abcdef0123456789abcdef0123", "01234567…f0123"],
    ["0123456789abcd", "0123456789abcd"],
    ["0123456789abcde", "01234567…abcde"],
  ])("the execution id %j shows as %j", (id, shown) => {
    expect(shortExecutionId(id)).toBe(shown);
  });

  it.each([
    [{ status: "merged", head: "abcdef0123", conflicts: [], commit: null }, "Integrada em main (HEAD abcdef0)."],
    [{ status: "up_to_date", head: "abcdef0123", conflicts: [], commit: null }, "main já contém esta worktree."],
    [{ status: "conflict_aborted", head: "x", conflicts: ["a"], commit: "c" }, "Conflito ao integrar — merge abortado; a árvore principal não foi alterada e a worktree foi mantida."],
  ] as const)("the result %j reads %j", (result, text) => {
    expect(integrateResultText({ ...result, conflicts: [...result.conflicts] }, "main")).toBe(text);
  });
});

describe("the worktree list's rows", () => {
  it("orders running, then changed, then the others, then integrated, keeping the list's order within each", () => {
    const items = [
      record({ id: "plain1" }),
      record({ id: "int-changed", status: "integrada", dirtyFiles: 2 }),
      record({ id: "changed1", commitsAhead: 1 }),
      record({ id: "run1", status: "ativa" }),
      record({ id: "orphan-dirty", status: "orfa", dirtyFiles: 1 }),
      record({ id: "plain2", status: "mantida" }),
      record({ id: "run2", status: "ativa", commitsAhead: 3 }),
      record({ id: "int", status: "integrada" }),
    ];
    expect(orderWorktrees(items).map((item) => item.id)).toEqual(["run1", "run2", "changed1", "orphan-dirty", "plain1", "plain2", "int-changed", "int"]);
  });

  it.each([
    [record({ status: "ativa" }), [["worktree-status", "Em execução", "accent"]]],
    [record({ status: "concluida", outcome: "falha", commitsAhead: 2 }), [["worktree-status", "Concluída", "success"], ["worktree-outcome", "Falhou", "danger"], ["worktree-not-integrated", "Não integrada", "warning"]]],
    [record({ status: "mantida", outcome: "cancelada", commitsAhead: 1 }), [["worktree-status", "Mantida", "neutral"], ["worktree-outcome", "Cancelada", "neutral"], ["worktree-not-integrated", "Não integrada", "warning"]]],
    [record({ status: "integrada", outcome: "ok", commitsAhead: 1 }), [["worktree-status", "Integrada", "purple"], ["worktree-outcome", "Sucesso", "success"]]],
    [record({ status: "orfa", commitsAhead: 1 }), [["worktree-status", "Órfã", "warning"]]],
  ])("chips of %#", (item, chips) => {
    expect(worktreeChips(item).map((chip) => [chip.testId, chip.text, chip.tone])).toEqual(chips);
  });

  it.each([
    [1, 0, "1 commit à frente · 0 arquivos não commitados"],
    [0, 1, "0 commits à frente · 1 arquivo não commitado"],
    [3, 5, "3 commits à frente · 5 arquivos não commitados"],
    [0, 0, "Sem commits à frente · Sem arquivos pendentes"],
  ])("%i ahead and %i dirty read %j", (commitsAhead, dirtyFiles, text) => {
    expect(worktreeSummary({ commitsAhead, dirtyFiles })).toBe(text);
  });

  const busy = "Aguarde o fim da execução nesta worktree.";
  const nothing = "Nada para integrar: sem commits à frente nem arquivos pendentes";
  const running = "Aguarde a operação atual terminar";
  it.each([
    ["running", record({ status: "ativa", commitsAhead: 1 }), false, { open: true, changes: false, integrate: busy, keep: busy, openFolder: true, discard: ["Descartar", busy] }],
    ["finished with changes", record({ commitsAhead: 1 }), false, { open: false, changes: true, integrate: null, keep: null, openFolder: true, discard: ["Descartar", null] }],
    ["finished, nothing to integrate", record(), false, { open: false, changes: true, integrate: nothing, keep: null, openFolder: true, discard: ["Descartar", null] }],
    ["kept", record({ status: "mantida", dirtyFiles: 2 }), false, { open: false, changes: true, integrate: null, keep: undefined, openFolder: true, discard: ["Descartar", null] }],
    ["integrated with files", record({ status: "integrada", dirtyFiles: 2 }), false, { open: false, changes: true, integrate: undefined, keep: undefined, openFolder: true, discard: ["Descartar", null] }],
    ["orphan without folder", record({ status: "orfa", orphanCause: "pasta-ausente", commitsAhead: 1 }), false, { open: false, changes: false, integrate: undefined, keep: undefined, openFolder: false, discard: ["Limpar", null] }],
    ["orphan without run", record({ status: "orfa", orphanCause: "sem-execucao" }), false, { open: false, changes: true, integrate: undefined, keep: undefined, openFolder: true, discard: ["Limpar", null] }],
    ["another action running", record({ commitsAhead: 1 }), true, { open: false, changes: true, integrate: running, keep: running, openFolder: true, discard: ["Descartar", running] }],
  ])("buttons of a row %s", (_name, item, acting, expected) => {
    const buttons = worktreeRowButtons(item, acting);
    expect({
      open: buttons.open,
      changes: buttons.changes,
      integrate: buttons.integrate ? buttons.integrate.reason : undefined,
      keep: buttons.keep ? buttons.keep.reason : undefined,
      openFolder: buttons.openFolder,
      discard: [buttons.discard.label, buttons.discard.reason],
    }).toEqual(expected);
  });

  it("offers for clean-up only integrated records with nothing pending nor ahead", () => {
    const items = [
      record({ id: "a", status: "integrada" }),
      record({ id: "b", status: "integrada", dirtyFiles: 1 }),
      record({ id: "c", status: "integrada", commitsAhead: 1 }),
      record({ id: "d", status: "concluida" }),
    ];
    expect(cleanupCandidates(items).map((item) => item.id)).toEqual(["a"]);
  });

  it.each([
    [0, 0, "0 commits não integrados", "0 arquivos não commitados", false],
    [1, 0, "1 commit não integrado", "0 arquivos não commitados", true],
    [2, 1, "2 commits não integrados", "1 arquivo não commitado", true],
  ])("discarding %i commits and %i files", (commitsAhead, dirtyFiles, commits, dirty, loss) => {
    expect(discardTexts(commitsAhead, dirtyFiles)).toEqual({ commits, dirty, loss });
  });
});

describe("the outcome of a finished execution", () => {
  it.each([
    [{ type: "run.finished", status: "finished" }, "ok"],
    [{ type: "run.finished", status: "failed" }, "falha"],
    [{ type: "run.finished", status: "cancelado" }, "cancelada"],
    [{ type: "run.finished", status: "other" }, null],
    [{ type: "run.finished" }, null],
    [{ type: "session.result", is_error: true }, "falha"],
    [{ type: "session.result", is_error: "true" }, "ok"],
    [{ type: "session.result" }, "ok"],
    [{ type: "run.state" }, null],
  ])("%j gives %j", (event, outcome) => {
    expect(worktreeOutcomeOfEvent(event)).toBe(outcome);
  });
});
