import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { uiStore } from "../base/store";
import { coreHost, PROJECT, requestsOf } from "../test/core_events";
import { settle, type FakeShell } from "../test/fake_shell";
import { feedItemOf } from "./activity_feed";
import { helpMessage } from "./help_message";
import { BuildForm } from "./BuildForm";
import { BuildLive } from "./BuildLive";
import { BuildSummary } from "./BuildSummary";
import { HistoricalRunView } from "./HistoricalRunView";
import type { RunRow } from "./history_rows";
import { PhaseList } from "./PhaseList";
import { dispatchRunEvent, flushRunLog } from "./run_model";
import { RunLogView } from "./RunLogView";
import { runView } from "./run_view";

let fake: FakeShell;
afterEach(() => vi.restoreAllMocks());

const phase = (num: number, status: string, gates: string[], attempt = 1) => ({ num, title: `Fase ${num}`, status, gates, attempt, model: "m" });
const state = (runId: string, phases: unknown[], current = 1) => ({
  type: "run.state",
  project: PROJECT,
  run: { meta: { status: "running", phase_cur: String(current), phase_total: String(phases.length), run: runId, started: "1000" }, phases },
  merged: { phases, tasks: [] },
  live: { phase: current },
});

beforeEach(() => {
  uiStore.reset();
  fake = coreHost().answer("fs_tree", []).answer("file_read", { text: "", mtime: 0 }).answer("history_list", { runs: [], sessions: [] });
  uiStore.setSlice("project", { current: { path: PROJECT, hasGit: true } as never, stackRule: "node" });
  uiStore.setSlice("engines", {
    items: [{ name: "codex", installed: true, auth: "conectado" }],
    defaultBuild: { engine: "codex", state: "ready", saveError: null },
  });
});

describe("activity feed", () => {
  it.each([
    ["[12:00:01] [fase 2] Edit src/app/main.ts", "Editou main.ts"],
    ["Read: 'docs/guia.md'", "Leu guia.md"],
    ["Write src/novo.ts", "Criou novo.ts"],
    ["Read README", null],
    ["lendo o projeto (Glob)", "Leu arquivos do projeto"],
    ["[2/3] Phase 2: Sessão do usuário", "Começou a fase 2: Sessão do usuário"],
    ["task 4 concluida", "Concluiu a tarefa 4"],
    ["\u001b[32mGate 2 — rodando a suite\u001b[0m", "Rodando os testes do projeto"],
    ["Gate 2 vermelho", "Os testes falharam; a IA vai tentar corrigir"],
    ["Commit criado: abc1234: (phase-3)", "Salvou uma versão da fase 3"],
    ["qualquer outra coisa", null],
  ])("%j → %j", (line, expected) => {
    expect(feedItemOf(line)).toBe(expected);
  });
});

describe("run views", () => {
  it("Enter in a field does not start a run; the button does", async () => {
    render(<BuildForm project={PROJECT} />);
    const doc = screen.getByLabelText("Documento de fases");
    fireEvent.keyDown(doc, { key: "Enter" });
    await settle();
    expect(requestsOf(fake, "run.start")).toHaveLength(0);
    await act(async () => screen.getByRole("button", { name: "Começar a construir" }).click());
    await settle();
    expect(requestsOf(fake, "run.start")).toHaveLength(1);
  });

  it("the form shows a refusal's reason", async () => {
    render(<BuildForm project={PROJECT} />);
    await act(async () => screen.getByRole("button", { name: "Começar a construir" }).click());
    act(() => dispatchRunEvent({ type: "run.blocked", project: PROJECT, reason: "o terminal está construindo" }));
    expect(screen.getByTestId("run-blocked").textContent).toBe("Execução recusada: o terminal está construindo");
  });

  it("the start reason names the missing engine, and only an engine not installed offers to install it", () => {
    uiStore.setSlice("engines", {
      items: [
        { name: "codex", installed: false, auth: "desconhecido" },
        { name: "claude", installed: true, auth: "desconectado" },
        { name: "agent", installed: true, auth: "conectado" },
      ],
    });
    render(<BuildForm project={PROJECT} />);
    expect(screen.getByRole("button", { name: "Começar a construir" }).title).toBe("requer codex instalado");
    const rows = within(screen.getByRole("radiogroup", { name: "Assistente de IA", hidden: true }))
      .getAllByRole("radio", { hidden: true })
      .map((radio) => radio.closest("label")!);
    const links = new Map(rows.map((row) => [row.firstChild!.nextSibling!.textContent, row.querySelector("button")]));
    expect(Object.fromEntries([...links].map(([engine, link]) => [engine, link?.textContent ?? null]))).toEqual({
      claude: null,
      codex: "instalar",
      cursor: null,
    });
    act(() => links.get("codex")!.click());
    expect(uiStore.getState().ui.settingsSection).toBe("engines");
  });

  it("the stop dialog closes by itself when the run ends", async () => {
    act(() => dispatchRunEvent({ type: "run.started", project: PROJECT, run: "r1", startedAt: "2026-01-01T00:00:00Z" }));
    render(<BuildLive />);
    act(() => screen.getByTestId("build-live-stop").click());
    expect(screen.getByRole("dialog")).toBeTruthy();
    act(() => dispatchRunEvent({ type: "run.finished", project: PROJECT, run: "r1", status: "finished" }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("a gate that failed and now passes reads as fixed on the later attempt", () => {
    const fields = (phases: unknown[]) => ({ ...uiStore.getState().run, state: state("retry-run", phases, 1) });
    const { rerender } = render(<PhaseList view={runView(fields([phase(1, "running", ["pass", "pass", "fail", "pending"], 1)]))} log={[]} />);
    rerender(<PhaseList view={runView(fields([phase(1, "running", ["pass", "pass", "run", "pending"], 2)]))} log={[]} />);
    expect(screen.getByTestId("phase-retry").textContent).toBe("um teste falhou e está sendo corrigido");
    rerender(<PhaseList view={runView(fields([phase(1, "running", ["pass", "pass", "pass", "pending"], 3)]))} log={[]} />);
    expect(screen.getByTestId("phase-retry").textContent).toBe("um teste falhou e foi corrigido");
  });

  it.each([
    { status: "finished", title: "Construção concluída", buttons: ["Revisar mudanças", "Nova construção"] },
    { status: "failed", title: "A construção parou com erro", buttons: ["Pedir ajuda à IA", "Ver o erro", "Tentar de novo"] },
    { status: "cancelado", title: "Construção interrompida", buttons: ["Tentar de novo", "Nova construção"] },
  ])("the $status summary offers its actions and counts the phase commits' files", async ({ status, title, buttons }) => {
    fake
      .answer("git_log", [
        { hash: "a1", message: "(phase-1) tela", date: "2026-01-01T00:10:00Z" },
        { hash: "a2", message: "(phase-2) sessão", date: "2026-01-01T00:20:00Z" },
        { hash: "old", message: "(phase-1) antes", date: "2025-12-31T00:00:00Z" },
        { hash: "b", message: "outro commit", date: "2026-01-01T00:30:00Z" },
      ])
      .respond("git_commit_files", (args) => (args.hash === "a1" ? [{ path: "a.ts" }, { path: "b.ts" }] : [{ path: "b.ts" }, { path: "c.ts" }]));
    act(() => {
      dispatchRunEvent({ type: "run.started", project: PROJECT, run: "r1", startedAt: "2026-01-01T00:00:00Z" });
      dispatchRunEvent({ type: "run.finished", project: PROJECT, run: "r1", status, endedAt: "2026-01-01T00:40:00Z" });
    });
    render(<BuildSummary />);
    expect(screen.getByTestId("build-summary-title").textContent).toBe(title);
    const actions = screen.getAllByRole("button").map((button) => button.textContent);
    expect(actions).toEqual(buttons);
    await waitFor(() => expect(screen.getByTestId("summary-files").textContent).toBe("3"));
  });

  it("a log line that looks like markup is shown as text and makes no element", () => {
    // The page here lays nothing out: the log's scroller gets a height so its rows render.
    vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(function (this: HTMLElement) {
      return this.classList.contains("run-log-lines") ? 400 : 0;
    });
    const line = '<img src=x onerror="window.hacked=1">';
    act(() => {
      dispatchRunEvent({ type: "run.log", project: PROJECT, line, phase: 1 });
      flushRunLog();
    });
    const { container } = render(<RunLogView log={uiStore.getState().run.log} phases={[1]} filter={null} onFilter={() => undefined} />);
    expect(container.querySelector("img")).toBeNull();
    expect(screen.getByText(line).className).toBe("run-log-line");
  });

  it("a line of 16 MiB lays out its start and its length, in the log and in its phase's last lines, and the feed reads its start", () => {
    vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(function (this: HTMLElement) {
      return this.classList.contains("run-log-lines") ? 400 : 0;
    });
    const long = `Gate 2 — rodando a suite ${"x".repeat(16 * 1024 * 1024)}`;
    const log = [{ type: "run.log", project: PROJECT, line: long, phase: 1 }, { type: "run.log", project: PROJECT, line: "fim", phase: 1 }];
    const { container } = render(<RunLogView log={log} phases={[1]} filter={null} onFilter={() => undefined} />);
    expect(container.textContent!.length).toBeLessThan(2000);
    expect(container.textContent).toContain(`Mostrando 1.000 de ${(long.length).toLocaleString("pt-BR")} caracteres.`);
    screen.getByText("fim");
    act(() => {
      dispatchRunEvent({ type: "run.started", project: PROJECT, run: "r-longa", startedAt: "2026-01-01T00:00:00Z" });
      dispatchRunEvent(state("r-longa", [phase(1, "running", ["pass", "run", "pending", "pending"])]));
    });
    const phases = render(<PhaseList view={runView(uiStore.getState().run)} log={log} />);
    expect(phases.container.textContent!.length).toBeLessThan(4000);
    expect(phases.container.textContent).toContain("Mostrando 1.000 de");
    expect(feedItemOf(long)).toBe("Rodando os testes do projeto");
  });
});

describe("a run opened from the history", () => {
  const row = (runId: string, status: string): RunRow => ({
    runId,
    projectPath: PROJECT,
    startedAt: 1000,
    endedAt: 1600,
    status,
    input: ".spec/features/login/PHASES.md",
    costUsd: 0.5,
    options: null,
  });
  const open = (entry: RunRow) => uiStore.setSlice("ui", { historicalRun: { entry, snapshot: null, log: [], phaseFilter: false } });
  const runOf = (runId: string, ending: string | null) =>
    act(() => {
      const options = { doc: ".spec/features/login/PHASES.md", engine: "codex", maxCycles: 5, verify: "auto" };
      dispatchRunEvent({ type: "run.started", project: PROJECT, run: runId, startedAt: "2026-01-01T00:00:00Z", options });
      dispatchRunEvent(state(runId, [phase(1, "done", ["pass", "pass", "pass", "pass"]), phase(2, "running", ["pass", "run", "pending", "pending"]), phase(3, "pending", [])], 2));
      if (ending) dispatchRunEvent({ type: "run.finished", project: PROJECT, run: runId, status: ending });
    });

  it.each([
    { name: "the model's stopped run resumes from its pending phase", ending: "cancelado", opened: "r1", resume: "Retomar da fase 2" },
    { name: "the model's failed run resumes too", ending: "failed", opened: "r1", resume: "Retomar da fase 2" },
    { name: "a finished run has nothing to resume", ending: "finished", opened: "r1", resume: null },
    { name: "another run of the history stays read-only", ending: "cancelado", opened: "r0", resume: null },
  ])("$name", ({ ending, opened, resume }) => {
    runOf("r1", ending);
    open(row(opened, ending));
    render(<HistoricalRunView />);
    const button = screen.queryByRole("button", { name: /^Retomar da fase/ });
    expect(button?.textContent ?? null).toBe(resume);
    const cancel = screen.queryByRole("button", { name: "Cancelar" });
    expect(cancel === null).toBe(opened !== "r1");
    if (cancel) expect(cancel.getAttribute("aria-disabled") === "true" && cancel.title).toBe("nenhuma execução em andamento");
    if (opened !== "r1") expect(screen.getByText("execução histórica")).toBeTruthy();
  });

  it("Retomar reopens the form from that phase with the run's options and leaves the past-run view", () => {
    runOf("r1", "cancelado");
    open(row("r1", "cancelado"));
    render(<HistoricalRunView />);
    const button = screen.getByRole("button", { name: "Retomar da fase 2" });
    expect(button.title).toBe("Reabre o formulário com --from 2 e as demais opções desta execução.");
    act(() => button.click());
    const { run, ui } = uiStore.getState();
    expect(ui.historicalRun).toBeNull();
    expect(ui.mode).toBe("construir");
    expect(run.form).toMatchObject({ doc: ".spec/features/login/PHASES.md", engine: "codex", from: "2", maxCycles: "5", verify: "auto" });
  });

  it("Cancelar asks first and stops the run; its dialog closes by itself as the run ends", async () => {
    runOf("r1", null);
    act(() => uiStore.setSlice("run", { active: true }));
    open(row("r1", "running"));
    render(<HistoricalRunView />);
    const cancel = screen.getByRole("button", { name: "Cancelar" });
    act(() => cancel.click());
    await act(async () => screen.getByRole("button", { name: "Cancelar execução" }).click());
    expect(requestsOf(fake, "run.cancel")).toEqual([expect.objectContaining({ project: PROJECT })]);
    expect(cancel.title).toBe("cancelando…");
    act(() => uiStore.setSlice("run", { cancelling: false }));
    act(() => cancel.click());
    expect(screen.getByRole("dialog")).toBeTruthy();
    act(() => dispatchRunEvent({ type: "run.finished", project: PROJECT, run: "r1", status: "cancelado" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByRole("button", { name: "Retomar da fase 2" })).toBeTruthy();
  });
});

describe("the help message of a failed run", () => {
  const lines = (count: number, phase: number) =>
    Array.from({ length: count }, (_, index) => ({ type: "run.log", line: `\u001b[31mlinha ${index + 1} da fase ${phase}\u001b[0m   `, phase }));

  it("takes the failed phase's last 20 non-blank lines without colours or trailing blanks", () => {
    const log = [...lines(25, 2), { type: "run.log", line: "   ", phase: 2 }, ...lines(3, 3)];
    const message = helpMessage({ name: "login", phase: 2, phaseTitle: "Construir", log }).split("\n");
    expect(message.slice(0, 3)).toEqual([
      'A construção "login" parou com erro na fase 2 (Construir). Me ajude a entender a causa e a corrigir.',
      "",
      "Erro:",
    ]);
    expect(message.slice(3)).toEqual(Array.from({ length: 20 }, (_, index) => `linha ${index + 6} da fase 2`));
  });

  it.each([
    ["a phase without lines falls back to the whole log", { name: "", phase: 4, phaseTitle: "", log: lines(2, 1) }, ['A construção "—" parou com erro na fase 4.', "linha 2 da fase 1"]],
    ["no phase and no log", { name: "x", phase: null, phaseTitle: "", log: [] }, ["na fase em andamento.", "(sem registro do erro)"]],
    ["a phase known by its [fase N] prefix", { name: "x", phase: 1, phaseTitle: "", log: [{ line: "[10:00:00] [fase 1] quebrou" }, { line: "outra" }] }, ["[10:00:00] [fase 1] quebrou"]],
  ])("%s", (_name, input, parts) => {
    const message = helpMessage(input);
    for (const part of parts) expect(message).toContain(part);
  });

  it("takes a line of megabytes as its start with its length, and a line at the bound whole", () => {
    const huge = `\u001b[31m${"a".repeat(994)}😀${"b".repeat(16 * 1024 * 1024)}`;
    const atBound = "c".repeat(4000);
    const log = [
      { type: "run.log", line: huge, phase: 2 },
      { type: "run.log", line: atBound, phase: 2 },
    ];
    const message = helpMessage({ name: "x", phase: 2, phaseTitle: "", log }).split("\n");
    expect(message.slice(3)).toEqual([`${"a".repeat(994)}… (só o início de uma linha de ${huge.length.toLocaleString("pt-BR")} caracteres)`, atBound]);
  });

  it("Pedir ajuda à IA opens Conversar with the message as a chat draft", async () => {
    act(() => {
      dispatchRunEvent({ type: "run.started", project: PROJECT, run: "r9", startedAt: "2026-01-01T00:00:00Z" });
      dispatchRunEvent({ type: "run.log", project: PROJECT, line: "falhou o teste", phase: 1 });
      dispatchRunEvent(state("r9", [phase(1, "failed", ["pass", "pass", "fail", "pending"], 3)]));
      dispatchRunEvent({ type: "run.finished", project: PROJECT, run: "r9", status: "failed" });
    });
    fake.answer("git_log", []);
    render(<BuildSummary />);
    await act(async () => screen.getByRole("button", { name: "Pedir ajuda à IA" }).click());
    const { ui } = uiStore.getState();
    expect(ui.mode).toBe("conversar");
    expect(ui.commandScreen).toBe("chat");
    expect(ui.chatDraft).toBe('A construção "—" parou com erro na fase 1 (Fase 1). Me ajude a entender a causa e a corrigir.\n\nErro:\nfalhou o teste');
  });
});
