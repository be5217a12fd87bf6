import { describe, expect, it } from "vitest";
import { branchMenuReasons, defaultMergeTarget } from "./branch_rules";
import { commitDisabledReason, commitFileCount, commitMenuReasons, type CommitContext } from "./commit_reasons";
import { commitPhaseTag, parseConventionalCommit, phaseCommitsSince, stripPhaseTag } from "./commit_subjects";
import type { BranchesInfo, GitStatus, LogEntry } from "./git_types";
import { commitPhaseChip, commitRefs, commitType, matchesLogQuery, relativeCommitTime } from "./history_model";
import { humanizeGitError, remoteRejected, wouldOverwrite } from "./humanize_git_error";
import { chunksToLineRanges, linesText, sha256Hex } from "./hunks";
import { defaultPanelLayout, readPanelLayout } from "./panel_pref";
import { diffTexts } from "./diff_texts";
import { patchBlocks } from "./patch_blocks";
import { diffStats } from "./review_groups";
import { branchStatusLine, syncAction } from "./sync_action";

function entry(fields: Partial<LogEntry> = {}): LogEntry {
  return {
    hash: "ab12cd34ef",
    message: "mensagem",
    author: "Ana",
    date: "2026-01-01T00:00:00Z",
    head: false,
    refs: [],
    inUpstream: false,
    parents: ["p"],
    trailers: { phase: null, card: null, spec: null },
    ...fields,
  };
}

function branches(fields: Partial<BranchesInfo> = {}): BranchesInfo {
  return {
    current: "main",
    branches: ["main"],
    detached: false,
    upstream: "origin/main",
    ahead: 0,
    behind: 0,
    remotes: ["origin"],
    publishRemote: "origin",
    branchDetails: [],
    remoteBranches: [],
    remoteDefault: null,
    rebaseBase: null,
    publishedSinceBase: null,
    mergeInProgress: false,
    mergeMessage: null,
    rebaseInProgress: false,
    ...fields,
  };
}

const status = (fields: Partial<GitStatus> = {}): GitStatus => ({ staged: [], unstaged: [], untracked: [], conflicts: [], ...fields });

describe("humanizeGitError", () => {
  it.each([
    ["  stash-conflict: pop falhou; would be overwritten", "stashConflict"],
    ["STASH-CONFLICT: caixa diferente", "generic"],
    ["git excedeu o tempo limite; rejected", "timeout"],
    ["fatal: Authentication failed for x", "auth"],
    ["fatal: could not read Username", "auth"],
    ["error: Your local changes would be overwritten by checkout; rejected", "overwrite"],
    [" ! [rejected] main -> main (fetch first)", "remoteAhead"],
    ["hint: Updates were rejected because the tip is behind (NON-FAST-FORWARD)", "remoteAhead"],
    ["not rejectedly", "generic"],
    ["error: the branch 'x' is not fully merged", "notMerged"],
    ["algo diferente", "generic"],
  ])("%s → %s", (raw, kind) => {
    expect(humanizeGitError(raw).kind).toBe(kind);
  });

  it("gives the message and the two tests", () => {
    expect(humanizeGitError("timed out").message).toBe("Tempo esgotado: o git não respondeu");
    expect([wouldOverwrite("WOULD BE OVERWRITTEN"), wouldOverwrite("x")]).toEqual([true, false]);
    expect([remoteRejected("Rejected"), remoteRejected("non-fast-forward"), remoteRejected("prejected")]).toEqual([true, true, false]);
  });
});

describe("commit subjects", () => {
  it.each([
    ["feat(ui): (phase-3) tela", "phase-3"],
    ["(phase-3) tela", null],
    ["docs: (phase-2) x", "phase-2"],
    ["wip: (phase-7) algo", "phase-7"],
    ["feat: (phase-3)tela", null],
    ["feat: tela", null],
  ])("phase tag of %s is %s", (message, tag) => {
    expect(commitPhaseTag(message)).toBe(tag);
  });

  it("parses conventional subjects and strips the tag", () => {
    expect(parseConventionalCommit("FEAT(ui)!: nova\nlinha")).toEqual({ type: "feat", scope: "ui", breaking: true, subject: "nova\nlinha" });
    expect(parseConventionalCommit("feature: x")).toBeNull();
    expect(parseConventionalCommit("fix(a(b)): x")).toBeNull();
    expect(stripPhaseTag("(phase-3) tela")).toBe("tela");
  });

  it("takes phase commits from the start floored to whole seconds", () => {
    const start = Date.parse("2026-03-01T10:00:00.400Z");
    const log = [
      entry({ hash: "a", message: "feat: (phase-1) a", date: "2026-03-01T10:00:00.000Z" }),
      entry({ hash: "b", message: "feat: (phase-1) b", date: "2026-03-01T09:59:59.000Z" }),
      entry({ hash: "c", message: "feat: sem fase", date: "2026-03-01T11:00:00.000Z" }),
    ];
    expect(phaseCommitsSince(log, start).map((item) => item.hash)).toEqual(["a"]);
    expect(phaseCommitsSince(log, null)).toEqual([]);
    expect(phaseCommitsSince(log, Number.NaN)).toEqual([]);
  });
});

describe("commit history model", () => {
  const now = Date.parse("2026-06-01T00:00:00Z");
  it.each([
    [now - 30_000, "agora"],
    [now - 5 * 60_000, "há 5 min"],
    [now - 3 * 3_600_000, "há 3 h"],
    [now - 45 * 86_400_000, "há 2 meses"],
    [now - 400 * 86_400_000, "há 1 anos"],
    [now + 60_000, "agora"],
  ])("relative time of %d", (time, text) => {
    expect(relativeCommitTime(new Date(time).toISOString(), now)).toBe(text);
  });

  it("shows an unreadable date unchanged and types merges as merge", () => {
    expect(relativeCommitTime("ontem", now)).toBe("ontem");
    expect(commitType(entry({ parents: ["a", "b"], message: "feat: x" })).type).toBe("merge");
    expect(commitType(entry({ message: "feat: x" }))).toEqual({ type: "feat", subject: "x" });
  });

  it("orders ref chips and hides build tags unless asked", () => {
    const head = entry({
      head: true,
      inUpstream: false,
      refs: [
        { kind: "local", name: "main" },
        { kind: "local", name: "outro" },
        { kind: "remote", name: "origin/main" },
        { kind: "remote", name: "up/main" },
        { kind: "tag", name: "build-7" },
        { kind: "tag", name: "v1" },
      ],
    });
    expect(commitRefs(head, "main", "origin/main", false).map((chip) => [chip.kind, chip.label])).toEqual([
      ["current", "main"],
      ["unpushed", "↑ não enviado"],
      ["remote", "origin ✓"],
      ["local", "outro"],
      ["version", "v1"],
    ]);
    expect(commitRefs(head, "main", "origin/main", true).some((chip) => chip.kind === "build")).toBe(true);
    expect(commitRefs(head, "main", null, false).some((chip) => chip.kind === "unpushed")).toBe(false);
  });

  it("builds the phase chip from trailers, board cards and the tag", () => {
    const cards = [{ id: "c1", name: "Tela de login", url: "https://board/c/abc123/tela" }];
    expect(commitPhaseChip(entry({ message: "feat: (phase-2) x", trailers: { phase: null, card: "abc123", spec: ".." } }), cards)).toEqual({
      label: "phase-2 · Tela de login",
      action: { kind: "card", id: "c1" },
    });
    expect(commitPhaseChip(entry({ trailers: { phase: " ", card: null, spec: "login-v2" } }), null)).toEqual({
      label: "login-v2",
      action: { kind: "spec", slug: "login-v2" },
    });
    expect(commitPhaseChip(entry({ message: "fix: (phase-4) y" }), null)).toEqual({ label: "phase-4", action: null });
    expect(commitPhaseChip(entry(), null)).toBeNull();
  });

  it.each([
    ["", true],
    ["  AB12 ", true],
    ["cd34", false],
    ["ana", true],
    ["MENS", true],
  ])("query %j matches: %s", (query, matches) => {
    expect(matchesLogQuery(entry(), query)).toBe(matches);
  });
});

describe("sync and branch rules", () => {
  it.each([
    [{ upstream: null, publishRemote: null }, "disabled", "Publicar branch"],
    [{ ahead: 2, behind: 1 }, "enabled", "Sincronizar ↓1 ↑2"],
    [{ ahead: 3 }, "enabled", "↑ Enviar 3"],
    [{ behind: 4 }, "enabled", "↓ Baixar 4"],
    [{}, "enabled", "✓ Em dia"],
    [{ detached: true }, "disabled", "✓ Em dia"],
  ])("sync action of %j", (fields, state, label) => {
    expect(syncAction(branches(fields as Partial<BranchesInfo>), null, false, null)).toMatchObject({ state, label });
  });

  it("puts running, unknown, conflicts and busy first", () => {
    expect(syncAction(branches(), null, false, "push")).toMatchObject({ state: "running", label: "Enviando…" });
    expect(syncAction(null, null, false, null)).toMatchObject({ state: "disabled", reason: "estado do branch ainda desconhecido" });
    expect(syncAction(branches(), null, true, null)).toMatchObject({ reason: "Resolva os conflitos primeiro" });
    expect(syncAction(branches(), { kind: "commit", step: 1, total: 1, startedAt: 0 }, false, null)).toMatchObject({ reason: "Aguarde a operação atual terminar" });
    expect(branchStatusLine(branches({ ahead: 1 }))).toEqual({ upstream: "origin/main", summary: "1 commit para enviar" });
  });

  it.each([
    ["busy", branches(), true, { merge: "Aguarde a operação atual terminar", pull: "Aguarde a operação atual terminar" }],
    ["alone", branches(), false, { merge: "Não há outros branches", deleteBranch: "Único branch local: crie outro antes de excluí-lo", stash: "Nenhuma alteração para guardar" }],
    [
      "published",
      branches({ branches: ["main", "work"], current: "work", rebaseBase: "origin/main", publishedSinceBase: 2 }),
      false,
      { rebase: "O branch tem commits já enviados ao remoto: o rebase exigiria push forçado", merge: null, deleteBranch: null },
    ],
    ["is base", branches({ rebaseBase: "origin/main", remoteDefault: "origin/main" }), false, { rebase: "O branch atual é a própria base (origin/main)" }],
    ["no upstream", branches({ upstream: null }), false, { pull: "O branch não tem branch remoto (publique-o primeiro)" }],
  ])("branch menu reasons: %s", (_name, info, busy, expected) => {
    expect(branchMenuReasons(info, status(), busy)).toMatchObject(expected);
  });

  it.each([
    [{ branches: ["dev", "main"], remoteDefault: "origin/dev" }, "dev"],
    [{ branches: ["master", "main"] }, "main"],
    [{ branches: ["master", "x"] }, "master"],
    [{ branches: ["a", "b"], current: "a" }, "b"],
    [{ branches: ["a", "b", "c"], current: "a" }, null],
  ])("default merge target of %j", (fields, target) => {
    expect(defaultMergeTarget(branches(fields))).toBe(target);
  });
});

describe("commit card rules", () => {
  const context = (fields: Partial<CommitContext> = {}): CommitContext => ({
    message: "feat: x",
    status: status({ staged: [{ path: "a", kind: "novo" }] }),
    busy: false,
    branches: branches(),
    log: [entry()],
    conflicts: [],
    ...fields,
  });
  it.each([
    [{ busy: true, message: "" }, "Aguarde a operação atual terminar"],
    [{ branches: branches({ rebaseInProgress: true }), conflicts: ["a"] }, "Há um rebase em curso: conclua o rebase no terminal"],
    [{ conflicts: ["a"], message: "" }, "Resolva os conflitos primeiro"],
    [{ message: "  " }, "Escreva a mensagem do commit"],
    [{ status: status() }, "Nenhum arquivo preparado"],
    [{}, null],
  ])("commit reason %#", (fields, reason) => {
    expect(commitDisabledReason(context(fields))).toBe(reason);
  });

  it("gives the follow-up and amend reasons and counts the files", () => {
    expect(commitMenuReasons(context({ branches: branches({ upstream: null }) })).sync).toBe("branch sem upstream (use Publicar branch)");
    expect(commitMenuReasons(context({ branches: branches({ behind: 1 }) })).push).toBe("branch atrás do upstream (use Commit e sincronizar)");
    expect(commitMenuReasons(context({ log: [], status: status() })).amend).toBe("nenhum commit para corrigir");
    const three = status({ staged: ["a", "b", "c"].map((path) => ({ path, kind: "novo" as const })), unstaged: [{ path: "d", kind: "modificado" }, { path: "e", kind: "modificado" }] });
    expect(commitFileCount(three)).toBe(3);
    expect(commitFileCount({ ...three, staged: [] })).toBe(2);
  });
});

describe("panel preference", () => {
  it.each([
    [{ staged: false, changes: true, graph: false, worktrees: true, changesView: "tree", showBuilds: true }, false],
    [JSON.stringify({ staged: false, changes: true, graph: true, worktrees: true }), false],
    [{ staged: false, changes: true, graph: true, worktrees: true, changesView: "grid" }, true],
    [{ staged: false, changes: true, graph: true }, true],
    [{ staged: false, changes: true, graph: true, worktrees: true, showBuilds: "sim" }, true],
    ["{quebrado", true],
    [null, true],
  ])("%j gives the defaults: %s", (stored, defaults) => {
    const layout = readPanelLayout(stored);
    if (defaults) expect(layout).toEqual(defaultPanelLayout());
    else expect(layout.sections.staged).toBe(false);
  });
});

describe("chunks as hunks", () => {
  it.each([
    ["CRLF middle block", "a\r\nb\r\nc\r\n", "a\r\nB\r\nc\r\n", { fromA: 3, toA: 6, fromB: 3, toB: 6 }, { from_a: 1, to_a: 2, from_b: 1, to_b: 2 }, "B\r\n"],
    ["last line without LF", "a\nb", "a\nc", { fromA: 2, toA: 4, fromB: 2, toB: 4 }, { from_a: 1, to_a: 2, from_b: 1, to_b: 2 }, "c"],
    ["pure insertion", "a\nc\n", "a\nb\nc\n", { fromA: 2, toA: 2, fromB: 2, toB: 4 }, { from_a: 1, to_a: 1, from_b: 1, to_b: 2 }, "b\n"],
    ["pure deletion", "a\nb\nc\n", "a\nc\n", { fromA: 2, toA: 4, fromB: 2, toB: 2 }, { from_a: 1, to_a: 2, from_b: 1, to_b: 1 }, ""],
    ["empty before", "", "x\ny\n", { fromA: 0, toA: 0, fromB: 0, toB: 5 }, { from_a: 0, to_a: 0, from_b: 0, to_b: 2 }, "x\ny\n"],
    ["chunk end past the text", "a\n", "a\nz", { fromA: 2, toA: 2, fromB: 2, toB: 4 }, { from_a: 1, to_a: 1, from_b: 1, to_b: 2 }, "z"],
  ])("%s", async (_name, before, after, chunk, range, hashed) => {
    const [lines] = chunksToLineRanges([chunk], before, after);
    expect(lines).toEqual(range);
    expect(linesText(after, lines.from_b, lines.to_b)).toBe(hashed);
  });

  it("hashes the exact UTF-8 bytes", async () => {
    expect(await sha256Hex("")).toBe("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    expect(await sha256Hex("ç\r\n")).toBe(await sha256Hex(new TextDecoder().decode(new Uint8Array([0xc3, 0xa7, 0x0d, 0x0a]))));
  });
});

describe("change blocks from git's patch", () => {
  const head = "diff --git a/f b/f\nindex 1..2 100644\n--- a/f\n+++ b/f\n";
  const noLf = "\\ No newline at end of file\n";
  it.each([
    ["two CRLF blocks", "a\r\nb\r\nc\r\nd\r\ne\r\n", "a\r\nB\r\nc\r\nD\r\ne\r\n", "@@ -1,5 +1,5 @@\n a\r\n-b\r\n+B\r\n c\r\n-d\r\n+D\r\n e\r\n", [
      { fromA: 3, toA: 6, fromB: 3, toB: 6 },
      { fromA: 9, toA: 12, fromB: 9, toB: 12 },
    ]],
    ["last line without LF", "a\nb", "a\nc", `@@ -1,2 +1,2 @@\n a\n-b\n${noLf}+c\n${noLf}`, [{ fromA: 2, toA: 3, fromB: 2, toB: 3 }]],
    ["LF added at the end", "a", "a\n", `@@ -1 +1 @@\n-a\n${noLf}+a\n`, [{ fromA: 0, toA: 1, fromB: 0, toB: 2 }]],
    ["pure insertion", "a\nc\n", "a\nb\nc\n", "@@ -1,2 +1,3 @@\n a\n+b\n c\n", [{ fromA: 2, toA: 2, fromB: 2, toB: 4 }]],
    ["pure deletion at the start", "a\nb\n", "b\n", "@@ -1,2 +1 @@\n-a\n b\n", [{ fromA: 0, toA: 2, fromB: 0, toB: 0 }]],
    ["new file", "", "x\ny\n", "@@ -0,0 +1,2 @@\n+x\n+y\n", [{ fromA: 0, toA: 0, fromB: 0, toB: 4 }]],
    ["a removed line that looks like a header", "--- x\nb\n", "b\n", "@@ -1,2 +1 @@\n---- x\n b\n", [{ fromA: 0, toA: 6, fromB: 0, toB: 0 }]],
    ["no change", "a\n", "a\n", "", []],
  ])("%s", (_name, before, after, hunks, blocks) => {
    expect(patchBlocks(hunks === "" ? "" : head + hunks, diffTexts(before, after))).toEqual(blocks);
  });

  it.each([
    ["a block whose text changed since", "a\nb\n", "a\nX\n", "@@ -1,2 +1,2 @@\n a\n-b\n+B\n"],
    ["a change the patch does not hold", "a\nb\nc\n", "A\nb\nC\n", "@@ -1,2 +1,2 @@\n-a\n+A\n b\n"],
    ["a CR the patch does not hold", "a\nb\r\n", "a\nB\r\n", "@@ -1,2 +1,2 @@\n a\n-b\n+B\n"],
    ["a line feed the texts' last lines lack", "a\nb", "a\nc", "@@ -1,2 +1,2 @@\n a\n-b\n+c\n"],
    ["a missing line feed the texts have", "a\nb\n", "a\nc\n", `@@ -1,2 +1,2 @@\n a\n-b\n${noLf}+c\n${noLf}`],
    ["a combined diff", "a\n", "b\n", "@@@ -1 -1 +1 @@@\n- a\n+ b\n"],
    ["a hunk header with a comma and no count", "a\n", "b\n", "@@ -1, +1 @@\n-a\n+b\n"],
    ["a hunk header that does not close", "a\n", "b\n", "@@ -1 +1\n-a\n+b\n"],
    ["binary files", "a\n", "b\n", "Binary files a/f and b/f differ\n"],
  ])("refuses %s", (_name, before, after, hunks) => {
    expect(patchBlocks(head + hunks, diffTexts(before, after))).toBeNull();
  });
});

describe("diff statistics", () => {
  const head = "diff --git a/f b/f\n--- a/f\n+++ b/f\n";
  it.each([
    ["file header lines are not counted", { patch: `${head}@@ -1,2 +1,2 @@\n-a\n+b\n c\n`, before: "", after: "" }, { added: 1, removed: 1 }],
    ["a line that starts with two dashes counts, one with three does not", { patch: `${head}@@ -1,2 +0,0 @@\n---x\n--\n`, before: "", after: "" }, { added: 0, removed: 1 }],
    ["the last line without a line feed counts", { patch: "@@ -0,0 +1 @@\n+a", before: "", after: "" }, { added: 1, removed: 0 }],
    ["a patch of headers alone", { patch: head, before: "a\n", after: "b\n" }, null],
    ["a blank patch, new file without a final line feed", { patch: " \n", before: "", after: "a\nb" }, { added: 2, removed: 0 }],
    ["no patch, file emptied", { patch: "", before: "a\nb\n", after: "" }, { added: 0, removed: 2 }],
    ["no patch, both texts", { patch: "", before: "a\n", after: "b\n" }, null],
  ])("%s", (_name, diff, expected) => {
    expect(diffStats(diff)).toEqual(expected);
  });
});
