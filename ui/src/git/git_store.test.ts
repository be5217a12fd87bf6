import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { uiStore } from "../base/store";
import { FakeShell, settle } from "../test/fake_shell";
import { commit, stagePaths } from "./git_actions";
import { deleteBranchFlow, withStash } from "./git_flows";
import { refreshGit } from "./git_refresh";
import { gitSlice, OK_RESULT_MS, recordResult, showToast, TOAST_MS } from "./git_slice";
import type { LogEntry } from "./git_types";
import { watchGitState } from "./git_watch";

const ROOT = "/p";
const EMPTY_STATUS = { staged: [], unstaged: [], untracked: [], conflicts: [] };

function logOf(count: number): LogEntry[] {
  return Array.from({ length: count }, (_, index) => ({
    hash: `h${index}`,
    message: "m",
    author: "a",
    date: "2026-01-01T00:00:00Z",
    head: index === 0,
    refs: [],
    inUpstream: false,
    parents: [],
    trailers: { phase: null, card: null, spec: null },
  }));
}

function openProject(path: string) {
  uiStore.setSlice("project", { current: { path, hasGit: true } });
}

function repository(fake: FakeShell) {
  return fake
    .answer("git_status", EMPTY_STATUS)
    .answer("git_log", [])
    .answer("git_branches", null)
    .answer("project_watch", null)
    .answer("project_unwatch", null);
}

beforeEach(() => {
  uiStore.reset();
  openProject(ROOT);
});

afterEach(() => {
  vi.useRealTimers();
});

describe("refreshing the git slice", () => {
  it("drops an answer that arrives after a project switch", async () => {
    const fake = repository(new FakeShell().install());
    const statuses = fake.defer("git_status");
    const refresh = refreshGit(ROOT);
    openProject("/outro");
    statuses[0].resolve({ ...EMPTY_STATUS, untracked: ["a"] });
    await refresh;
    expect(gitSlice().status).toBeNull();
  });

  it("asks as many entries as are loaded, never fewer than 20", async () => {
    const fake = repository(new FakeShell().install());
    uiStore.setSlice("git", { log: logOf(45) });
    await refreshGit(ROOT);
    uiStore.setSlice("git", { log: logOf(3) });
    await refreshGit(ROOT);
    expect(fake.callsOf("git_log").map((call) => (call.args as { limit: number }).limit)).toEqual([45, 20]);
  });

  it("a commit whose refresh fails shows the refresh failure", async () => {
    const fake = repository(new FakeShell().install());
    fake.answer("git_commit", "abc1234").fail("git_status", "fatal: índice corrompido");
    expect(await commit(ROOT, "  feat: x  ")).toBe("abc1234");
    expect(fake.callsOf("git_commit")[0].args).toEqual({ root: ROOT, message: "feat: x" });
    expect(gitSlice().result).toMatchObject({ kind: null, status: "error", message: "fatal: índice corrompido" });
  });

  it("a burst of 50 tree events runs at most two refreshes", async () => {
    const fake = repository(new FakeShell().install());
    const statuses = fake.defer("git_status");
    const leave = watchGitState(ROOT);
    await settle();
    for (let index = 0; index < 50; index += 1) fake.emit("main", "fs://tree-changed", { root: ROOT });
    expect(statuses).toHaveLength(1);
    statuses[0].resolve(EMPTY_STATUS);
    await settle(20);
    expect(statuses).toHaveLength(2);
    statuses[1].resolve(EMPTY_STATUS);
    await settle(20);
    expect(statuses).toHaveLength(2);
    leave();
    expect(fake.callsOf("project_unwatch")).toHaveLength(1);
    expect(fake.listenerCount("fs://tree-changed")).toBe(0);
  });
});

describe("stash wrapping and branch deletion", () => {
  it.each([
    ["a pull whose pop conflicts succeeds with the stash kept", null, { ok: true, value: { stashKept: true } }],
    [
      "a failed checkout whose pop conflicts says the stash is kept",
      "error: would be overwritten",
      { ok: false, error: "error: would be overwritten. As alterações continuam guardadas no stash." },
    ],
  ])("%s", async (_name, failure, expected) => {
    const fake = repository(new FakeShell().install());
    fake.answer("git_stash", { stash: "f".repeat(40), files: 2 }).fail("git_stash_pop", "stash-conflict: CONFLICT em a.txt");
    const answer = await withStash(ROOT, "pull", async () => {
      if (failure) throw failure;
    });
    expect(answer).toEqual(expected);
    expect(fake.callsOf("git_stash_pop").map((call) => call.args)).toEqual([{ root: ROOT, stash: "f".repeat(40) }]);
  });

  it("deleting the current branch without a default fails at checkout after remote, and resumes there", async () => {
    const fake = repository(new FakeShell().install());
    fake.answer("git_delete_branch", null).answer("git_checkout", null);
    const first = await deleteBranchFlow(ROOT, "work", false, { current: true, switchTo: null, hasRemote: true });
    expect(first).toEqual({ ok: false, error: "Sem branch padrão para onde trocar: crie ou publique outro branch antes de excluir o atual", step: "checkout" });
    expect(fake.callsOf("git_delete_branch").map((call) => (call.args as { step: string }).step)).toEqual(["remote"]);
    const resumed = await deleteBranchFlow(ROOT, "work", false, { current: true, switchTo: "main", hasRemote: true, resumeFrom: "checkout" });
    expect(resumed).toEqual({ ok: true, stashKept: false });
    expect(fake.callsOf("git_delete_branch").map((call) => (call.args as { step: string }).step)).toEqual(["remote", "local"]);
    expect(fake.callsOf("git_checkout").map((call) => call.args)).toEqual([{ root: ROOT, branch: "main" }]);
  });
});

describe("results and toasts", () => {
  it("clears an ok result after 5 s and keeps an error; a second toast keeps its own 3 s", async () => {
    vi.useFakeTimers();
    recordResult("stage", "ok", "Stage concluído.");
    vi.advanceTimersByTime(OK_RESULT_MS - 1);
    expect(gitSlice().result?.message).toBe("Stage concluído.");
    vi.advanceTimersByTime(1);
    expect(gitSlice().result).toBeNull();
    recordResult("stage", "error", "falhou");
    vi.advanceTimersByTime(OK_RESULT_MS * 3);
    expect(gitSlice().result?.status).toBe("error");

    showToast("primeiro");
    vi.advanceTimersByTime(2000);
    showToast("segundo");
    vi.advanceTimersByTime(TOAST_MS - 1);
    expect(gitSlice().toast?.message).toBe("segundo");
    vi.advanceTimersByTime(1);
    expect(gitSlice().toast).toBeNull();
  });

  it("a panel operation shows its steps, then the generic success", async () => {
    const fake = repository(new FakeShell().install());
    const adds = fake.defer("git_add");
    const done = stagePaths(ROOT, ["a.txt"]);
    expect(gitSlice().operation).toMatchObject({ kind: "stage", step: 1, total: 1 });
    adds[0].resolve(null);
    expect(await done).toBe(true);
    expect(gitSlice().operation).toBeNull();
    expect(gitSlice().result).toMatchObject({ kind: "stage", status: "ok", message: "Stage concluído." });
  });
});
