import { beforeEach, describe, expect, it } from "vitest";
import { startRun } from "../runs/run_actions";
import { updateRunForm } from "../runs/run_form";
import { initialRunFields } from "../runs/run_model";
import { uiStore } from "../base/store";
import { coreHost, PROJECT } from "../test/core_events";
import { settle } from "../test/fake_shell";
import { createWorktree, discardWorktree, integrateWorktree } from "./worktree_actions";
import { registerWorktreeExecution, showMainTree, showWorktreeExecution } from "./worktree_executions";
import { onWorktreeExecutionEvent } from "./worktree_notices";
import { record } from "./worktree_record_fixture";
import { startRunInWorktree, startSessionInWorktree } from "./worktree_start";

const WT = "/dados/worktrees/abc/0307-091502";
const created = record({ id: "w9", project: PROJECT, path: WT, branch: "korvane/login-0307-091502", status: "ativa" });

beforeEach(() => {
  uiStore.reset();
  uiStore.setSlice("project", { current: { path: PROJECT, hasGit: true } as never });
  uiStore.setSlice("engines", { items: [{ name: "codex", installed: true, auth: "conectado" }], defaultBuild: { engine: "codex", state: "ready", saveError: null } });
});

describe("creating worktrees", () => {
  it("a created record goes first in the list; one created after a project switch is not stored", async () => {
    const fake = coreHost().answer("worktree_create", created);
    uiStore.setSlice("worktrees", { items: [record({ id: "old" }), record({ id: "w9", branch: "stale" })], error: "antes" });
    await createWorktree(PROJECT, "run", "login", ".spec/features/login/PHASES.md");
    expect(fake.callsOf("worktree_create")[0].args).toEqual({ project: PROJECT, kind: "run", slug: "login", doc: ".spec/features/login/PHASES.md" });
    expect(uiStore.getState().worktrees).toMatchObject({ items: [created, record({ id: "old" })], error: null });

    const pending = fake.defer("worktree_create");
    const second = createWorktree(PROJECT, "session", "chat", "ignored.md");
    uiStore.setSlice("project", { current: { path: "/outro", hasGit: true } as never });
    pending[0].resolve(record({ id: "late" }));
    await second;
    expect(fake.callsOf("worktree_create")[1].args).toEqual({ project: PROJECT, kind: "session", slug: "chat" });
    expect((uiStore.getState().worktrees.items as { id: string }[]).map((item) => item.id)).toEqual(["w9", "old"]);
  });

  it("a second build in a worktree while the first creation is under way does nothing", async () => {
    const fake = coreHost();
    const pending = fake.defer("worktree_create");
    const first = startRunInWorktree(PROJECT, ".spec/features/login/PHASES.md");
    await expect(startRunInWorktree(PROJECT, ".spec/features/login/PHASES.md")).resolves.toBeNull();
    pending[0].resolve(created);
    await expect(first).resolves.toBe(WT);
    expect(fake.callsOf("worktree_create")).toHaveLength(1);
    expect(uiStore.getState().executions).toMatchObject({ displayedRun: WT, entries: { [WT]: { mainProject: PROJECT, worktreeId: "w9", branch: created.branch } } });
  });

  it("a build whose worktree cannot be made shows the refusal and sends the core nothing", async () => {
    const fake = coreHost().fail("worktree_create", "a pasta de dados está cheia");
    uiStore.setSlice("ui", { runInWorktree: true });
    updateRunForm({ doc: `${PROJECT}/.spec/features/login/PHASES.md` });
    await expect(startRun()).resolves.toBe(false);
    expect(fake.callsOf("worktree_create")[0].args).toMatchObject({ slug: "login", doc: ".spec/features/login/PHASES.md" });
    expect(fake.callsOf("core_request")).toHaveLength(0);
    expect(uiStore.getState().run).toMatchObject({ starting: false, blocked: { type: "run.blocked", project: PROJECT, reason: "a pasta de dados está cheia" } });
    expect(uiStore.getState().worktrees.error).toBe("a pasta de dados está cheia");
  });

  it("a build in a worktree starts in its folder even while the main tree's own run is busy", async () => {
    const fake = coreHost().answer("worktree_create", created);
    uiStore.setSlice("ui", { runInWorktree: true });
    uiStore.setSlice("run", { active: true });
    updateRunForm({ doc: ".spec/features/login/PHASES.md" });
    await expect(startRun()).resolves.toBe(true);
    expect((fake.callsOf("core_request")[0].args as { payload: unknown }).payload).toMatchObject({ type: "run.start", project: WT, options: { doc: ".spec/features/login/PHASES.md" } });
    expect(uiStore.getState().executions.mainRun).toMatchObject({ active: true });
    expect(uiStore.getState().run).toMatchObject({ starting: true, active: false });
  });

  it("a conversation's worktree is named after its command and registered as an execution", async () => {
    coreHost().answer("worktree_create", record({ ...created, kind: "session", command: "planning" }));
    await expect(startSessionInWorktree(PROJECT, "planning")).resolves.toEqual({ path: WT, worktree: { mainProject: PROJECT, worktreeId: "w9", branch: created.branch } });
    expect(uiStore.getState().executions.entries).toHaveProperty([WT]);
  });
});

describe("switching the displayed run", () => {
  it("parks the main tree's run while a worktree's run shows, and brings it back", () => {
    uiStore.setSlice("run", { ...initialRunFields(), active: true, started: { run: "main-run" } });
    registerWorktreeExecution(WT, { mainProject: PROJECT, worktreeId: "w9", branch: "b" });
    showWorktreeExecution(WT, "run");
    expect(uiStore.getState().run).toMatchObject({ active: false, started: null });
    uiStore.setSlice("run", { active: true, started: { run: "wt-run" } });
    showMainTree("run");
    expect(uiStore.getState().run).toMatchObject({ active: true, started: { run: "main-run" } });
    expect(uiStore.getState().executions).toMatchObject({ displayedRun: null, mainRun: null, entries: { [WT]: { run: { started: { run: "wt-run" } } } } });
    showWorktreeExecution(WT, "run");
    expect(uiStore.getState().run.started).toEqual({ run: "wt-run" });
  });
});

describe("finished notices", () => {
  it("a failed build raises a notice with its branch and outcome; a second end of the same worktree replaces it", async () => {
    const fake = coreHost().answer("worktree_list", [record({ id: "w9", branch: "listada", outcome: "cancelada" })]);
    registerWorktreeExecution(WT, { mainProject: "/outro", worktreeId: "w9", branch: "b" });
    uiStore.setSlice("worktrees", { notices: [{ worktreeId: "w1", path: "/x", branch: "x", outcome: "ok" }] });
    await onWorktreeExecutionEvent({ type: "run.finished", project: WT, status: "failed" });
    expect(uiStore.getState().worktrees.notices).toEqual([
      { worktreeId: "w1", path: "/x", branch: "x", outcome: "ok" },
      { worktreeId: "w9", path: WT, branch: "b", outcome: "falha" },
    ]);
    expect(fake.callsOf("worktree_list")).toHaveLength(0);

    registerWorktreeExecution(WT, { mainProject: PROJECT, worktreeId: "w9", branch: "b" });
    await onWorktreeExecutionEvent({ type: "run.finished", project: WT, status: "finished" });
    expect(fake.callsOf("worktree_list")).toHaveLength(1);
    expect(uiStore.getState().worktrees.notices).toEqual([
      { worktreeId: "w1", path: "/x", branch: "x", outcome: "ok" },
      { worktreeId: "w9", path: WT, branch: "listada", outcome: "cancelada" },
    ]);
  });

  it("ignores events of folders that are not worktree executions and events other than ends", async () => {
    coreHost();
    registerWorktreeExecution(WT, { mainProject: "/outro", worktreeId: "w9", branch: "b" });
    await onWorktreeExecutionEvent({ type: "run.finished", project: PROJECT, status: "failed" });
    await onWorktreeExecutionEvent({ type: "run.state", project: WT });
    await onWorktreeExecutionEvent({ type: "session.result", project: WT, is_error: true });
    expect(uiStore.getState().worktrees.notices).toEqual([{ worktreeId: "w9", path: WT, branch: "b", outcome: "falha" }]);
  });
});

describe("integrate and discard", () => {
  it("integration keeps the result and reloads the list; a failure keeps its text", async () => {
    const fake = coreHost()
      .answer("worktree_integrate", { status: "merged", head: "abc", conflicts: [], commit: null })
      .answer("worktree_list", [record({ id: "w9", status: "integrada" })]);
    await expect(integrateWorktree("w9", false)).resolves.toMatchObject({ status: "merged" });
    expect(fake.callsOf("worktree_integrate")[0].args).toEqual({ id: "w9", commitPending: false });
    expect(uiStore.getState().worktrees).toMatchObject({ integrateResult: { status: "merged" }, error: null, items: [{ status: "integrada" }] });

    fake.fail("worktree_integrate", "Recusado: a árvore principal tem alterações");
    await expect(integrateWorktree("w9", true)).resolves.toBeNull();
    expect(uiStore.getState().worktrees).toMatchObject({ integrateResult: null, error: "Recusado: a árvore principal tem alterações" });
  });

  it("discarding drops the record, its notices and its execution, showing the main tree's run again", async () => {
    coreHost().answer("worktree_discard", null);
    uiStore.setSlice("run", { ...initialRunFields(), started: { run: "main-run" } });
    registerWorktreeExecution(WT, { mainProject: PROJECT, worktreeId: "w9", branch: "b" });
    showWorktreeExecution(WT, "run");
    uiStore.setSlice("worktrees", { notices: [{ worktreeId: "w9", path: WT, branch: "b", outcome: "ok" }], error: "velho" });
    await expect(discardWorktree("w9")).resolves.toBe(true);
    expect(uiStore.getState().worktrees).toMatchObject({ notices: [], error: null });
    expect(uiStore.getState().executions).toMatchObject({ entries: {}, displayedRun: null });
    expect(uiStore.getState().run.started).toEqual({ run: "main-run" });
  });

  it("a refused discard keeps everything and shows the refusal", async () => {
    coreHost().fail("worktree_discard", "Recusado: bloqueada");
    uiStore.setSlice("worktrees", { items: [created] });
    registerWorktreeExecution(WT, { mainProject: PROJECT, worktreeId: "w9", branch: "b" });
    await expect(discardWorktree("w9")).resolves.toBe(false);
    await settle();
    expect(uiStore.getState().worktrees).toMatchObject({ items: [created], error: "Recusado: bloqueada" });
    expect(uiStore.getState().executions.entries).toHaveProperty([WT]);
  });
});
