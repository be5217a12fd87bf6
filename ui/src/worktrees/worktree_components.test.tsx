import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { uiStore } from "../base/store";
import { coreHost, PROJECT } from "../test/core_events";
import type { FakeShell } from "../test/fake_shell";
import { record } from "./worktree_record_fixture";
import { SeparateCopyOption } from "./SeparateCopyOption";
import { WorktreeBanner } from "./WorktreeBanner";
import { refreshWorktreeAvailability } from "./worktree_loads";
import { WorktreeNoticeStack } from "./WorktreeNoticeStack";
import { WorktreeSection } from "./WorktreeSection";
import type { WorktreeRecord } from "./worktree_types";

const EMPTY_STATUS = { staged: [], unstaged: [], untracked: [], conflicts: [] };

function host(list: WorktreeRecord[]): FakeShell {
  return coreHost().answer("worktree_list", list).answer("prefs_set", null);
}

beforeEach(() => {
  uiStore.reset();
  uiStore.setSlice("project", { current: { path: PROJECT, hasGit: true } as never });
});

const rows = () => screen.getAllByTestId("worktree-row");

describe("the worktree list", () => {
  it("lists running, changed, other and integrated worktrees in that order with their chips and summaries", async () => {
    host([
      record({ id: "int", status: "integrada", branch: "b-int" }),
      record({ id: "plain", branch: "b-plain" }),
      record({ id: "ahead", branch: "b-ahead", commitsAhead: 1, outcome: "falha", executionId: "0123456789abcdef0123456789abcdef0123" }),
      record({ id: "run", status: "ativa", branch: "b-run" }),
    ]);
    render(<WorktreeSection root={PROJECT} />);
    await waitFor(() => expect(rows()).toHaveLength(4));
    expect(rows().map((row) => row.dataset.worktree)).toEqual(["run", "ahead", "plain", "int"]);
    const ahead = within(rows()[1]);
    expect(ahead.getByTestId("worktree-outcome").textContent).toBe("Falhou");
    expect(ahead.getByTestId("worktree-not-integrated").textContent).toBe("Não integrada");
    expect(ahead.getByTestId("worktree-summary").textContent).toBe("1 commit à frente · 0 arquivos não commitados");
    expect(ahead.getByTestId("worktree-execution-id").textContent).toBe("01234567…f0123");
    expect(ahead.getByTestId("worktree-execution-id").getAttribute("title")).toBe("0123456789abcdef0123456789abcdef0123");
    expect(within(rows()[0]).getByRole("button", { name: "Integrar" }).getAttribute("title")).toBe("Aguarde o fim da execução nesta worktree.");
    expect(within(rows()[2]).getByText("Execução: aguardando início")).toBeTruthy();
    expect(within(rows()[3]).queryByRole("button", { name: "Integrar" })).toBeNull();
    expect(screen.getByRole("button", { name: "Limpar integradas" })).toBeTruthy();
  });

  it("integrating a worktree without uncommitted files skips the dialog and commits nothing", async () => {
    const fake = host([record({ id: "w", commitsAhead: 1 })])
      .answer("git_status", EMPTY_STATUS)
      .answer("worktree_integrate", { status: "merged", head: "abcdef0123", conflicts: [], commit: null });
    render(<WorktreeSection root={PROJECT} />);
    await waitFor(() => expect(rows()).toHaveLength(1));
    fireEvent.click(within(rows()[0]).getByRole("button", { name: "Integrar" }));
    await screen.findByText("Integrada em main (HEAD abcdef0).");
    expect(fake.callsOf("worktree_integrate")[0].args).toEqual({ id: "w", commitPending: false });
    expect(screen.queryByTestId("worktree-integrate-title")).toBeNull();
  });

  it("pending files are listed with the commit message before integrating them; a conflict lists its paths", async () => {
    const fake = host([record({ id: "w", dirtyFiles: 2, executionId: "r-1" })])
      .answer("git_status", { ...EMPTY_STATUS, unstaged: [{ path: "a.ts", kind: "modificado" }], staged: [{ path: "a.ts", kind: "modificado" }], untracked: ["novo.ts"] })
      .answer("worktree_integrate", { status: "conflict_aborted", head: "x", conflicts: ["a.ts"], commit: "c" });
    render(<WorktreeSection root={PROJECT} />);
    await waitFor(() => expect(rows()).toHaveLength(1));
    fireEvent.click(within(rows()[0]).getByRole("button", { name: "Integrar" }));
    await screen.findByTestId("worktree-integrate-title");
    expect(within(screen.getByTestId("worktree-integrate-files")).getAllByRole("listitem").map((item) => item.textContent)).toEqual(["a.ts", "novo.ts"]);
    expect(screen.getByText("Mensagem do commit: korvane: run r-1")).toBeTruthy();
    expect(document.activeElement?.textContent).toBe("Cancelar");
    fireEvent.click(screen.getByRole("button", { name: "Commitar e integrar" }));
    await screen.findByRole("list", { name: "Caminhos em conflito" });
    expect(fake.callsOf("worktree_integrate")[0].args).toEqual({ id: "w", commitPending: true });
  });

  it.each([
    ["fresh counts replace the stored ones", (fake: FakeShell) => fake.answer("worktree_list", [record({ id: "w", commitsAhead: 1 })]), ["1 commit não integrado", "0 arquivos não commitados"], true],
    ["clean fresh counts show no warning", (fake: FakeShell) => fake.answer("worktree_list", [record({ id: "w" })]), ["0 commits não integrados", "0 arquivos não commitados"], false],
    ["a failed list shows the warning anyway", (fake: FakeShell) => fake.fail("worktree_list", "git quebrou"), ["0 commits não integrados", "0 arquivos não commitados"], true],
    ["an unlisted record shows the warning anyway", (fake: FakeShell) => fake.answer("worktree_list", []), ["0 commits não integrados", "0 arquivos não commitados"], true],
  ])("the discard dialog: %s", async (_name, then, counts, warned) => {
    const fake = host([record({ id: "w" })]);
    render(<WorktreeSection root={PROJECT} />);
    await waitFor(() => expect(rows()).toHaveLength(1));
    then(fake);
    fireEvent.click(within(rows()[0]).getByRole("button", { name: "Descartar" }));
    await screen.findByTestId("worktree-discard-title");
    expect(within(screen.getByTestId("worktree-discard-counts")).getAllByRole("listitem").map((item) => item.textContent)).toEqual(counts);
    expect(!!screen.queryByTestId("worktree-discard-loss")).toBe(warned);
    fireEvent.click(screen.getByRole("button", { name: "Cancelar" }));
    expect(fake.callsOf("worktree_discard")).toHaveLength(0);
  });

  it("cleaning up discards each candidate still integrated and clean when re-read, and goes on past a failure", async () => {
    const a = record({ id: "a", status: "integrada", branch: "b-a" });
    const b = record({ id: "b", status: "integrada", branch: "b-b" });
    const c = record({ id: "c", status: "integrada", branch: "b-c" });
    const fake = host([a, b, c]).respond("worktree_discard", (args) => {
      if (args.id === "a") throw "Recusado: bloqueada";
      return null;
    });
    render(<WorktreeSection root={PROJECT} />);
    await waitFor(() => expect(rows()).toHaveLength(3));
    fake.answer("worktree_list", [a, { ...b, dirtyFiles: 1 }, c]);
    fireEvent.click(screen.getByRole("button", { name: "Limpar integradas" }));
    await screen.findByTestId("worktree-cleanup-title");
    expect(screen.getByText("3 worktrees integradas, sem arquivos pendentes, serão removidas:")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Limpar" }));
    await screen.findByText("Recusado: bloqueada");
    expect(fake.callsOf("worktree_discard").map((call) => (call.args as { id: string }).id)).toEqual(["a", "c"]);
  });
});

describe("the finished notice and the banner", () => {
  it("reads the branch and outcome, keeps the worktree and goes away", async () => {
    const fake = host([]).answer("worktree_keep", record({ id: "w", status: "mantida" }));
    uiStore.setSlice("worktrees", { notices: [{ worktreeId: "w", path: "/wt", branch: "korvane/login", outcome: "falha" }] });
    render(<WorktreeNoticeStack />);
    const notice = screen.getByTestId("worktree-finished-notice");
    expect(within(notice).getByText("Execução em korvane/login terminou: Falhou.")).toBeTruthy();
    fireEvent.click(within(notice).getByRole("button", { name: "Manter" }));
    await waitFor(() => expect(screen.queryByTestId("worktree-finished-notice")).toBeNull());
    expect(fake.callsOf("worktree_keep")[0].args).toEqual({ id: "w" });
  });

  it("a notice without outcome reads Concluída; the close button dismisses it", () => {
    host([]);
    uiStore.setSlice("worktrees", { notices: [{ worktreeId: "w", path: "/wt", branch: "b", outcome: null }] });
    render(<WorktreeNoticeStack />);
    expect(screen.getByText("Execução em b terminou: Concluída.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Fechar aviso" }));
    expect(screen.queryByTestId("worktree-finished-notice")).toBeNull();
  });

  it("the run banner names the displayed worktree's branch and goes back to the main tree", () => {
    host([]);
    uiStore.setSlice("executions", { entries: { "/wt": { mainProject: PROJECT, worktreeId: "w", branch: "korvane/login" } }, displayedRun: "/wt", mainRun: null });
    render(<WorktreeBanner kind="run" />);
    const banner = screen.getByTestId("execution-banner-run");
    expect(banner.dataset.path).toBe("/wt");
    expect(banner.textContent).toContain("Cópia separada: korvane/login");
    act(() => fireEvent.click(screen.getByRole("button", { name: "Exibir árvore principal" })));
    expect(screen.queryByTestId("execution-banner-run")).toBeNull();
  });
});

describe("the separate-copy choice", () => {
  const available = { available: true, code: null, reason: null, baseBranch: "main", head: "abc" };
  const unavailable = { available: false, code: "detached", reason: "HEAD desanexado: troque para um branch", baseBranch: null, head: null };
  it.each([
    ["available and on", available, true, true, false, null],
    ["not yet known", null, true, true, false, null],
    ["unavailable", unavailable, true, false, true, "HEAD desanexado: troque para um branch"],
  ])("%s", async (_name, availability, on, checked, disabled, note) => {
    host([]).answer("worktree_availability", availability);
    uiStore.setSlice("ui", { runInWorktree: on });
    await refreshWorktreeAvailability();
    render(<SeparateCopyOption flag="runInWorktree" testId="run-in-worktree" />);
    const box = screen.getByTestId("run-in-worktree") as HTMLInputElement;
    expect([box.checked, box.disabled]).toEqual([checked, disabled]);
    expect(screen.queryByRole("note")?.textContent ?? null).toBe(note);
    expect(uiStore.getState().ui.runInWorktree).toBe(checked);
  });

  it("is disabled without a project and sets its flag when ticked", () => {
    host([]);
    render(<SeparateCopyOption flag="sessionInWorktree" testId="session-in-worktree" asSwitch />);
    fireEvent.click(screen.getByRole("switch", { name: "Trabalhar numa cópia separada" }));
    expect(uiStore.getState().ui.sessionInWorktree).toBe(true);
    act(() => uiStore.setSlice("project", { current: null }));
    expect((screen.getByRole("switch") as HTMLInputElement).disabled).toBe(true);
  });
});
