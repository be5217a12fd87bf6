import { beforeEach, describe, expect, it } from "vitest";
import { FakeShell, settle } from "../test/fake_shell";
import { applyProject, listenProjectOpened } from "./project";
import {
  chooseAndOpenProject,
  initGitInCurrentProject,
  openEmptyFolderAndDescribe,
  openFolderForTrello,
  openProject,
  removeRecentProject,
  startNewIdea,
} from "./project_flow";
import { uiStore } from "../base/store";

const A = { path: "/home/ana/a", hasGit: true };
const B = { path: "/home/ana/b", hasGit: false };

function shell() {
  const fake = new FakeShell().install();
  fake.answer("projects_recent", [{ path: A.path, lastOpenedAt: 1 }]);
  fake.answer("worktree_availability", null);
  fake.answer("worktree_list", []);
  return fake;
}

describe("project flow", () => {
  beforeEach(() => {
    uiStore.reset();
    document.title = "Korvane";
  });

  it("an open answered current binds the window and names the page", async () => {
    const fake = shell().answer("project_open_window", { target: "current", project: A });
    await expect(openProject(A.path)).resolves.toEqual(A);
    expect(uiStore.getState().project).toMatchObject({ current: A, opening: false, error: null, recent: [A.path] });
    expect(document.title).toBe("/home/ana/a — Korvane");
    expect(fake.callsOf("worktree_list")).toHaveLength(1);
  });

  it("an open answered existing keeps this window's project, tabs and editor", async () => {
    shell().answer("project_open_window", { target: "existing", project: B });
    applyProject(A);
    uiStore.setSlice("editor", { active: "file:/home/ana/a/x" });
    const tabs = uiStore.getState().tabs;
    await openProject(B.path);
    expect(uiStore.getState().project.current).toEqual(A);
    expect(uiStore.getState().tabs).toBe(tabs);
    expect(uiStore.getState().editor.active).toBe("file:/home/ana/a/x");
  });

  it.each<[string, (fake: FakeShell) => void, string]>([
    ["a failure shows its message", (fake) => fake.fail("project_open_window", "pasta não existe"), "Falha ao abrir o projeto: pasta não existe"],
    ["an answer without a project names the path", (fake) => fake.answer("project_open_window", { target: "current" }), "Falha ao abrir o projeto: /x"],
  ])("%s", async (_name, arrange, error) => {
    const fake = shell();
    arrange(fake);
    await expect(openProject("/x")).resolves.toBeNull();
    expect(uiStore.getState().project).toMatchObject({ error, opening: false, current: null });
  });

  it("switching from A to B cancels A's active conversation before the tabs reset", async () => {
    const fake = shell().answer("core_request", null).answer("project_open_window", { target: "current", project: B });
    applyProject(A);
    uiStore.setState({ session: { ...uiStore.getState().session, active: true, appSessionId: "s1", project: A.path } });
    await openProject(B.path);
    expect(fake.callsOf("core_request")[0].args).toEqual({ payload: { type: "session.cancel", sessionId: "s1", project: A.path } });
    expect(uiStore.getState().session.appSessionId).toBeNull();
  });

  it("a cancelled folder dialog is no failure and writes nothing", async () => {
    const fake = shell();
    await expect(chooseAndOpenProject()).resolves.toBeNull();
    expect(fake.callsOf("open_dialog")[0].args).toMatchObject({ title: "Abrir pasta do projeto", directory: true });
    expect(fake.callsOf("project_open_window")).toHaveLength(0);
    expect(uiStore.getState().project).toMatchObject({ error: null, opening: false });
  });

  it("a folder opened for Trello shows the Home board when this window got it", async () => {
    shell().queueDialog(A.path).answer("project_open_window", { target: "current", project: A });
    await openFolderForTrello();
    expect(uiStore.getState().ui).toMatchObject({ mode: "inicio", homeView: "board" });
  });

  it("a folder for Trello that opens in another window leaves this window's project and view", async () => {
    shell().queueDialog(B.path).answer("project_open_window", { target: "existing", project: B });
    applyProject(A);
    await openFolderForTrello();
    expect(uiStore.getState().project.current).toEqual(A);
    expect(uiStore.getState().ui.homeView).toBe("list");
  });

  it("a folder for Trello that already is this window's project still shows the board", async () => {
    shell().queueDialog(A.path).answer("project_open_window", { target: "current", project: A });
    applyProject(A);
    await openFolderForTrello();
    expect(uiStore.getState().ui).toMatchObject({ mode: "inicio", homeView: "board" });
  });

  it("git init answering null still marks the project as having git", async () => {
    shell().answer("project_git_init", null);
    applyProject(B);
    await expect(initGitInCurrentProject()).resolves.toEqual({ ...B, hasGit: true });
    expect(uiStore.getState().project).toMatchObject({ current: { hasGit: true }, gitInitRunning: false });
  });

  it("a failed removal changes nothing", async () => {
    shell().fail("projects_remove", "falhou");
    uiStore.setSlice("project", { recent: [A.path] });
    await removeRecentProject(A.path);
    expect(uiStore.getState().project).toMatchObject({ recent: [A.path], error: null });
  });
});

describe("startNewIdea", () => {
  beforeEach(() => uiStore.reset());

  it("a blank name does nothing and opens no dialog", async () => {
    const fake = shell();
    await expect(startNewIdea("   ")).resolves.toEqual({ status: "cancelled" });
    expect(fake.calls).toHaveLength(0);
  });

  it("a folder that exists ends refused with the backend's message", async () => {
    shell().queueDialog("/home/ana").fail("fs_create_dir", "a pasta já existe");
    const result = await startNewIdea("app");
    expect(result).toEqual({ status: "refused", message: "Não foi possível criar a pasta: a pasta já existe" });
    expect(uiStore.getState().project.error).toBe("Não foi possível criar a pasta: a pasta já existe");
  });

  it("created in this window: git init, then the project description in Conversar", async () => {
    const created = { path: "/home/ana/app", hasGit: false };
    const fake = shell()
      .queueDialog("/home/ana/")
      .answer("fs_create_dir", "")
      .answer("project_open_window", { target: "current", project: created })
      .answer("project_git_init", { ...created, hasGit: true });
    const result = await startNewIdea(" app ");
    expect(fake.callsOf("fs_create_dir")[0].args).toEqual({ root: "/home/ana/", parent: "/home/ana/", name: "app" });
    expect(fake.callsOf("project_open_window")[0].args).toEqual({ path: "/home/ana/app" });
    expect(result).toEqual({ status: "created", project: { ...created, hasGit: true } });
    expect(uiStore.getState().ui).toMatchObject({ mode: "conversar", commandScreen: "init", modeFocus: "init" });
  });

  it("opened in another window: this window stays and still runs git init for it", async () => {
    const created = { path: "/home/ana/app", hasGit: false };
    const fake = shell()
      .queueDialog("/home/ana")
      .answer("fs_create_dir", "/home/ana/app")
      .answer("project_open_window", { target: "new", project: created })
      .answer("project_git_init", null);
    const result = await startNewIdea("app");
    expect(result).toEqual({ status: "created", project: { ...created, hasGit: true } });
    expect(fake.callsOf("project_git_init")[0].args).toEqual({ path: "/home/ana/app" });
    expect(uiStore.getState().project.current).toBeNull();
  });
});

// The project reaches the window through the open's answer and through `project://opened`, in
// either order, and the open then still reloads the recent list. Each step is held until the test
// lets it go, so every state the window draws on the way can be checked.
describe("the screen an open lands on", () => {
  beforeEach(() => uiStore.reset());

  const FLOWS = [
    { flow: "a folder for Trello", run: openFolderForTrello, lands: { mode: "inicio", homeView: "board" } },
    { flow: "an empty folder to describe", run: openEmptyFolderAndDescribe, lands: { mode: "conversar", commandScreen: "init" } },
  ] as const;
  const ORDERS = ["the answer before a late recent list", "the event before the answer", "the answer before the event"] as const;
  const CASES = FLOWS.flatMap((flow) => ORDERS.map((order) => ({ ...flow, order })));

  it.each(CASES)("$flow, $order, draws only its own screen once the project is there", async ({ run, lands, order }) => {
    const fake = shell().queueDialog(A.path);
    const answers = fake.defer("project_open_window");
    const recent = fake.defer("projects_recent");
    await listenProjectOpened();
    uiStore.setSlice("ui", { startMode: "codigo", mode: "codigo" });
    const opening = run();
    await settle(20);
    expect(answers).toHaveLength(1);
    const landed = () => {
      expect(uiStore.getState().project.current).toEqual(A);
      expect(uiStore.getState().ui).toMatchObject(lands);
    };

    if (order === "the event before the answer") {
      fake.emit("main", "project://opened", A);
      landed();
    }
    answers[0].resolve({ target: "current", project: A });
    await settle(20);
    landed();
    if (order === "the answer before the event") {
      fake.emit("main", "project://opened", A);
      landed();
    }
    // The open and every project://opened reload the list; a second pass answers the reloads
    // that the first answers let start.
    for (let pass = 0; pass < 2; pass += 1) {
      for (const call of recent) call.resolve([{ path: A.path, lastOpenedAt: 1 }]);
      await settle(20);
    }
    await expect(opening).resolves.toEqual(A);
    landed();
  });

  it("a later project://opened, after the open ended, takes the start mode again", async () => {
    const fake = shell().queueDialog(A.path).answer("project_open_window", { target: "current", project: A });
    await listenProjectOpened();
    uiStore.setSlice("ui", { startMode: "codigo", mode: "codigo" });
    await openFolderForTrello();
    fake.emit("main", "project://opened", B);
    expect(uiStore.getState().ui.mode).toBe("codigo");
  });
});
