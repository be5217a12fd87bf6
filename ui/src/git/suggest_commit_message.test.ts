import { beforeAll, beforeEach, describe, expect, it } from "vitest";
import { subscribeCore } from "../base/core/core_client";
import { uiStore } from "../base/store";
import { coreHost, PROJECT } from "../test/core_events";
import { settle, type FakeShell } from "../test/fake_shell";
import type { GitStatus } from "./git_types";
import { cutDiff, messageOfAnswer, suggestCommitMessage, suggestionPrompt, suggestionReason, SUGGESTION_DIFF_LIMIT } from "./suggest_commit_message";

const status = (fields: Partial<GitStatus> = {}): GitStatus => ({ staged: [], unstaged: [], untracked: [], conflicts: [], ...fields });
const file = (path: string) => ({ path, kind: "modificado" as const });

describe("the suggestion's diff cut", () => {
  const bytes = (text: string) => new TextEncoder().encode(text).length;
  it.each([
    ["30,000 ASCII bytes", "a".repeat(30_000), SUGGESTION_DIFF_LIMIT, true],
    ["a 2-byte character across the limit", "a".repeat(20_479) + "é" + "b".repeat(100), 20_479, true],
    ["a 2-byte character starting at the limit", "a".repeat(20_480) + "é", 20_480, true],
    ["a 4-byte character across the limit", "a".repeat(20_478) + "😀" + "b", 20_478, true],
    ["exactly the limit", "a".repeat(20_480), 20_480, false],
    ["an empty text", "", 0, false],
  ])("%s", (_name, text, kept, truncated) => {
    const cut = cutDiff(text);
    expect(bytes(cut.text)).toBe(kept);
    expect(cut.truncated).toBe(truncated);
    expect(text.startsWith(cut.text)).toBe(true);
  });

  it("the prompt holds the instruction, the warning when cut, and the fenced diff", () => {
    const prompt = suggestionPrompt("unsaved", "+x\n", true);
    expect(prompt).toBe(
      "Escreva a mensagem de commit para o diff abaixo, com todas as mudanças ainda não salvas (preparadas ou não). Siga o padrão de commits do projeto (ex.: `feat: descrição`). Responda só com a mensagem, sem comentários nem cercas de código, e não execute nenhuma ferramenta nem faça o commit." +
        "\n\nAviso: o diff das mudanças não salvas passou de 20480 bytes e foi truncado; abaixo estão só os primeiros 20480 bytes." +
        "\n\n```diff\n+x\n\n```",
    );
    expect(suggestionPrompt("staged", "d", false)).not.toContain("Aviso");
  });

  it.each([
    [["feat: entrar"], "feat: entrar"],
    [["```\nfix: sair\n```"], "fix: sair"],
    [["```text\nfix: sair\n\ncorpo\n```"], "fix: sair\n\ncorpo"],
    [["  feat: a", "", "corpo  "], "feat: a\n\ncorpo"],
    [["```a``` e ```b```"], "```a``` e ```b```"],
  ])("the answer %j gives %j", (texts, message) => {
    expect(messageOfAnswer(texts)).toBe(message);
  });
});

describe("asking for a suggestion", () => {
  let fake: FakeShell;
  // The page loads the chat that asks on first use; loaded ahead, that import resolves at once.
  beforeAll(() => import("../conversations/assistant_question"));
  beforeEach(() => {
    uiStore.reset();
    fake = coreHost()
      .answer("project_watch", null)
      .respond("git_diff", (args) => ({ patch: args.path === "vazio.ts" ? "" : `diff ${String(args.mode)} ${String(args.path)}`, before: "", after: "" }));
    uiStore.setSlice("project", { current: { path: PROJECT, hasGit: true } as never });
    uiStore.setSlice("engines", { items: [{ name: "claude", installed: true, auth: "conectado" }] });
    uiStore.setSlice("git", { status: status({ staged: [file("a.ts"), file("vazio.ts")], unstaged: [file("b.ts")], untracked: ["c.ts"] }) });
  });

  const emit = (event: Record<string, unknown>) => fake.emit("main", "core://event", { project: PROJECT, ...event });
  const sentStart = () => (fake.callsOf("core_request").map((call) => (call.args as { payload: Record<string, unknown> }).payload).find((payload) => payload.type === "session.start") ?? null);

  async function started(): Promise<string> {
    for (let round = 0; round < 20 && sentStart() === null; round += 1) await settle();
    const start = sentStart();
    if (start === null) throw new Error("session.start não enviado");
    return String(start.sessionId);
  }

  it("the unsaved scope joins staged, unstaged and untracked diffs, asks in a chat tab and takes the fenced answer", async () => {
    const stop = subscribeCore();
    const answer = suggestCommitMessage(PROJECT, "unsaved");
    const id = await started();
    expect(fake.callsOf("git_diff").map((call) => call.args)).toEqual([
      { root: PROJECT, path: "a.ts", mode: "staged" },
      { root: PROJECT, path: "vazio.ts", mode: "staged" },
      { root: PROJECT, path: "b.ts", mode: "unstaged" },
      { root: PROJECT, path: "c.ts", mode: "untracked" },
    ]);
    const start = sentStart()!;
    expect(start).toMatchObject({ command: "chat", project: PROJECT, engine: "claude" });
    expect(String(start.args)).toContain("```diff\ndiff staged a.ts\ndiff unstaged b.ts\ndiff untracked c.ts\n\n```");
    expect(uiStore.getState().session).toMatchObject({ appSessionId: id, pendingFirstMessage: start.args });
    expect(suggestionReason(uiStore.getState(), "staged")).toBe("gerando a sugestão…");
    emit({ type: "session.started", sessionId: id, session_id: "x", command: "chat", engine: "claude" });
    emit({ type: "message.text", sessionId: "outra", text: "não é esta" });
    emit({ type: "message.text", sessionId: id, text: "```" });
    emit({ type: "message.text", sessionId: id, text: "feat: entrar\n```" });
    emit({ type: "session.turn", sessionId: id });
    await expect(answer).resolves.toEqual({ message: "feat: entrar" });
    await settle();
    expect(fake.callsOf("core_request").map((call) => (call.args as { payload: { type: string } }).payload.type)).toContain("session.end");
    expect(suggestionReason(uiStore.getState(), "staged")).toBeNull();
    stop();
  });

  it.each([
    ["an error turn", (id: string) => [{ type: "message.text", sessionId: id, text: "feat: x" }, { type: "session.turn", sessionId: id, is_error: true }], "o agente não devolveu uma mensagem de commit"],
    ["an empty turn", (id: string) => [{ type: "session.turn", sessionId: id }], "o agente não devolveu uma mensagem de commit"],
    ["a result before any turn", (id: string) => [{ type: "session.result", sessionId: id }], "o agente não devolveu uma mensagem de commit"],
    ["a block without session", () => [{ type: "session.blocked", reason: "núcleo ocupado" }], "núcleo ocupado"],
    ["a session error", (id: string) => [{ type: "error", context: "session", sessionId: id, message: "quebrou" }], "quebrou"],
  ])("%s ends with its reason", async (_name, events, reason) => {
    const answer = suggestCommitMessage(PROJECT, "staged");
    const id = await started();
    expect(fake.callsOf("git_diff")).toHaveLength(2);
    for (const event of events(id)) emit(event);
    await expect(answer).resolves.toEqual({ reason });
  });

  it("a refused start is the reason and leaves the conversation without the prompt", async () => {
    fake.fail("core_request", "núcleo parado");
    await expect(suggestCommitMessage(PROJECT, "staged")).resolves.toEqual({ reason: "núcleo parado" });
    expect(uiStore.getState().session).toMatchObject({ starting: false, pendingFirstMessage: null, lastError: "núcleo parado" });
  });

  it.each([
    ["nothing staged", () => uiStore.setSlice("git", { status: status({ unstaged: [file("b.ts")] }) }), "staged", "Nenhum arquivo preparado"],
    ["nothing unsaved", () => uiStore.setSlice("git", { status: status() }), "unsaved", "Nada a salvar"],
    ["a git operation", () => uiStore.setSlice("git", { operation: { kind: "commit" } as never }), "staged", "Aguarde a operação atual terminar"],
    ["no usable engine", () => uiStore.setSlice("engines", { items: [] }), "staged", null],
  ] as const)("refused with %s", async (_name, arrange, scope, reason) => {
    arrange();
    const answer = await suggestCommitMessage(PROJECT, scope);
    if (reason === null) expect(answer).toHaveProperty("reason");
    else expect(answer).toEqual({ reason });
    expect(fake.callsOf("core_request")).toHaveLength(0);
  });
});
