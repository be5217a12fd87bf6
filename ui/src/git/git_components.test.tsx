import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { uiStore } from "../base/store";
import { FakeShell, settle } from "../test/fake_shell";
import { BranchSelector } from "./BranchSelector";
import { CommitCard } from "./CommitCard";
import type { BranchesInfo, GitStatus } from "./git_types";
import { GitTab } from "./GitTab";
import { SaveVersionBox } from "./SaveVersionBox";

const ROOT = "/p";

function branches(fields: Partial<BranchesInfo> = {}): BranchesInfo {
  return {
    current: "main",
    branches: ["main", "work"],
    detached: false,
    upstream: null,
    ahead: null,
    behind: null,
    remotes: ["origin"],
    publishRemote: "origin",
    branchDetails: [],
    remoteBranches: ["origin/HEAD", "origin/work", "origin/novo"],
    remoteDefault: null,
    rebaseBase: null,
    publishedSinceBase: null,
    mergeInProgress: false,
    mergeMessage: null,
    rebaseInProgress: false,
    ...fields,
  };
}

const files = (...paths: string[]) => paths.map((path) => ({ path, kind: "modificado" as const }));
const status = (fields: Partial<GitStatus> = {}): GitStatus => ({ staged: [], unstaged: [], untracked: [], conflicts: [], ...fields });

beforeEach(() => {
  uiStore.reset();
  uiStore.setSlice("project", { current: { path: ROOT, hasGit: true } });
});

function renderCard(fields: Partial<Parameters<typeof CommitCard>[0]> = {}) {
  const messages: string[] = [];
  const props = {
    root: ROOT,
    message: "",
    status: status(),
    busy: false,
    branches: branches(),
    log: [],
    conflicts: [],
    onMessage: (message: string) => messages.push(message),
    requestDialog: () => undefined,
    ...fields,
  };
  return { ...render(<CommitCard {...props} />), messages };
}

describe("the commit card", () => {
  it.each([
    ["three staged, two unstaged", status({ staged: files("a", "b", "c"), unstaged: files("d", "e") }), "3 arquivos serão incluídos", null],
    ["none staged", status({ unstaged: files("d", "e") }), "2 arquivos serão incluídos", "Nenhum arquivo preparado"],
  ])("%s", (_name, gitStatus, count, reason) => {
    renderCard({ status: gitStatus, message: "feat: x" });
    expect(screen.getByTestId("git-commit-count").textContent).toBe(count);
    const button = screen.getByRole("button", { name: "Commit em main" });
    expect(button.getAttribute("title")).toBe(reason);
  });

  it("fills the prepared merge message once and reads Concluir merge", () => {
    const { messages } = renderCard({ branches: branches({ mergeInProgress: true, mergeMessage: "Merge branch 'work'" }) });
    expect(screen.getByRole("button", { name: "Concluir merge" })).toBeTruthy();
    expect(messages).toEqual(["Merge branch 'work'"]);
  });
});

describe("Sugerir com IA", () => {
  it("fills the commit message with the assistant's answer; without staged files it says why not", async () => {
    const fake = new FakeShell().install();
    fake.answer("core_request", null).answer("git_diff", { patch: "diff a", before: "", after: "" }).answer("prefs_set", null);
    uiStore.setSlice("engines", { items: [{ name: "claude", installed: true, auth: "conectado" }] });
    uiStore.setSlice("git", { status: status() });
    const { messages, rerender } = renderCard();
    const suggest = () => screen.getByRole("button", { name: "Sugerir com IA" });
    expect(suggest().getAttribute("title")).toBe("Nenhum arquivo preparado");
    act(() => uiStore.setSlice("git", { status: status({ staged: files("a") }) }));
    rerender(<CommitCard root={ROOT} message="" status={status({ staged: files("a") })} busy={false} branches={branches()} log={[]} conflicts={[]} onMessage={(text) => messages.push(text)} requestDialog={() => undefined} />);
    expect(suggest().getAttribute("title")).toBe("Sugerir a mensagem do commit a partir das mudanças preparadas");
    fireEvent.click(suggest());
    await screen.findByRole("button", { name: "gerando a sugestão…" });
    const start = () => fake.callsOf("core_request").map((call) => (call.args as { payload: Record<string, unknown> }).payload).find((payload) => payload.type === "session.start");
    await waitFor(() => expect(start()).toBeDefined());
    const sessionId = start()!.sessionId;
    act(() => {
      fake.emit("main", "core://event", { type: "message.text", sessionId, project: ROOT, text: "feat: sugerida" });
      fake.emit("main", "core://event", { type: "session.turn", sessionId, project: ROOT });
    });
    await waitFor(() => expect(messages).toContain("feat: sugerida"));
  });
});

describe("the git tab's dialogs", () => {
  it("ignores a second dialog while one is open", async () => {
    const fake = new FakeShell().install();
    fake
      .answer("git_status", status({ unstaged: files("a.txt"), untracked: ["b.txt"] }))
      .answer("git_log", [])
      .answer("git_branches", branches())
      .answer("project_watch", null)
      .answer("project_unwatch", null)
      .answer("prefs_get", null);
    render(<GitTab root={ROOT} />);
    await act(() => settle(20));
    fireEvent.click(screen.getByRole("button", { name: "Descartar tudo" }));
    expect(screen.getByRole("dialog").textContent).toContain("Desfazer todas as alterações?");
    const dialog = screen.getByRole("dialog");
    fireEvent.click(screen.getByRole("button", { name: "Descartar tudo", hidden: true }));
    expect(screen.getByRole("dialog")).toBe(dialog);
    expect(screen.getAllByRole("dialog")).toHaveLength(1);
    expect(screen.getByRole("dialog").textContent).toContain("1 arquivo voltará ao conteúdo do índice e 1 arquivo não rastreado será removido do disco definitivamente.");
  });
});

describe("the branch selector", () => {
  function renderSelector() {
    const fake = new FakeShell().install();
    fake.answer("git_checkout", null).answer("git_checkout_remote", null).answer("git_status", status()).answer("git_log", []).answer("git_branches", branches());
    render(<BranchSelector root={ROOT} branches={branches()} log={[]} busy={false} createRequest={0} onError={() => undefined} requestDialog={() => undefined} />);
    fireEvent.click(screen.getByTestId("git-branch-selector"));
    return fake;
  }

  it("moves with the keys: Down from the search, wrap-around, Up back to the search", () => {
    renderSelector();
    const search = screen.getByRole("textbox", { name: "Buscar ou criar branch…" });
    expect(document.activeElement).toBe(search);
    fireEvent.keyDown(search, { key: "ArrowDown" });
    const options = screen.getAllByRole("option");
    expect(document.activeElement).toBe(options[0]);
    fireEvent.keyDown(options[0], { key: "ArrowUp" });
    expect(document.activeElement).toBe(search);
    fireEvent.keyDown(search, { key: "ArrowDown" });
    fireEvent.keyDown(options[0], { key: "End" });
    expect(document.activeElement).toBe(options[options.length - 1]);
    fireEvent.keyDown(options[options.length - 1], { key: "ArrowDown" });
    expect(document.activeElement).toBe(options[0]);
  });

  it("typing an existing name offers no creation; a remote with a local counterpart switches locally", async () => {
    const fake = renderSelector();
    fireEvent.change(screen.getByRole("textbox", { name: "Buscar ou criar branch…" }), { target: { value: "work" } });
    expect(screen.queryByRole("option", { name: /Criar branch '/ })).toBeNull();
    fireEvent.click(screen.getAllByRole("option").find((option) => option.getAttribute("data-branch") === "origin/work")!);
    await act(() => settle(20));
    expect(fake.callsOf("git_checkout").map((call) => call.args)).toEqual([{ root: ROOT, branch: "work" }]);
    expect(fake.callsOf("git_checkout_remote")).toHaveLength(0);
  });
});

describe("the save box", () => {
  it("saving two of five files unstages a third staged file first", async () => {
    const fake = new FakeShell().install();
    fake
      .answer("git_unstage", null)
      .answer("git_add", null)
      .answer("git_commit", "abc1234")
      .answer("git_status", status())
      .answer("git_log", [])
      .answer("git_branches", branches());
    uiStore.setSlice("git", { status: status({ staged: files("c"), unstaged: files("a", "b", "d", "e") }), branches: branches() });
    render(<SaveVersionBox root={ROOT} />);
    fireEvent.click(screen.getByRole("button", { name: "Mais opções de salvar" }));
    fireEvent.click(screen.getByRole("menuitem", { name: "Escolher arquivos…" }));
    for (const path of ["c", "d", "e"]) fireEvent.click(screen.getByRole("checkbox", { name: path }));
    fireEvent.click(screen.getByRole("button", { name: "Usar estes arquivos" }));
    expect(screen.getByText(/2 de 5 arquivos escolhidos/)).toBeTruthy();
    fireEvent.change(screen.getByRole("textbox", { name: "Mensagem da versão" }), { target: { value: "feat: duas" } });
    fireEvent.click(screen.getByRole("button", { name: "Salvar versão" }));
    await act(() => settle(40));
    expect(fake.calls.filter((call) => ["git_unstage", "git_add", "git_commit"].includes(call.name)).map((call) => [call.name, call.args])).toEqual([
      ["git_unstage", { root: ROOT, paths: ["c"] }],
      ["git_add", { root: ROOT, paths: ["a", "b"] }],
      ["git_commit", { root: ROOT, message: "feat: duas" }],
    ]);
    expect(screen.getByText("Versão salva")).toBeTruthy();
  });
});
