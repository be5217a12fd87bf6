import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it } from "vitest";
import { uiStore } from "../base/store";
import { coreHost, PROJECT, requestsOf } from "../test/core_events";
import type { FakeShell } from "../test/fake_shell";
import { ComposerArea } from "./ComposerArea";
import { IntentCards } from "./IntentCards";
import { StartComposer } from "./StartComposer";

let fake: FakeShell;

describe("StartComposer hand-overs", () => {
  beforeEach(() => {
    uiStore.reset();
    fake = coreHost();
    uiStore.setSlice("project", { current: { path: PROJECT, hasGit: true } });
    uiStore.setSlice("engines", { items: [{ name: "claude", installed: true, auth: "conectado", path: "/usr/bin/claude" }] });
    uiStore.setSlice("ui", { commandScreen: "planning" });
  });

  it("a planning draft over typed text is applied only after Substituir; a chat draft is appended", async () => {
    const user = userEvent.setup();
    render(<StartComposer />);
    const box = screen.getByRole("textbox", { name: "Descrição da feature" });
    await user.type(box, "meu texto");
    act(() => uiStore.setSlice("ui", { planningDraft: "texto do card" }));
    expect(box).toHaveProperty("value", "meu texto");
    await user.click(screen.getByRole("button", { name: "Substituir" }));
    expect(box).toHaveProperty("value", "texto do card");
    expect(uiStore.getState().ui.planningDraft).toBeNull();

    act(() => uiStore.setSlice("ui", { chatDraft: "explique isto" }));
    expect(screen.getByRole("textbox", { name: "Primeira mensagem" })).toHaveProperty("value", "texto do card\n\nexplique isto");
  });
});

describe("the planning composer's project file", () => {
  beforeEach(() => {
    uiStore.reset();
    fake = coreHost();
    uiStore.setSlice("project", { current: { path: PROJECT, hasGit: true } });
    uiStore.setSlice("engines", { items: [{ name: "claude", installed: true, auth: "conectado", path: "/usr/bin/claude" }] });
    uiStore.setSlice("ui", { commandScreen: "planning" });
  });

  it("replaces the text and the tray, asks for md or txt in the project and starts with the relative path", async () => {
    const user = userEvent.setup();
    render(<StartComposer />);
    fake.queueDialog(`${PROJECT}/docs/ideia.md`);
    await user.click(screen.getByRole("button", { name: "Anexar" }));
    await user.click(screen.getByRole("menuitem", { name: "Arquivo do projeto" }));
    await screen.findByText("Arquivo do projeto: docs/ideia.md");
    expect(fake.callsOf("open_dialog")[0].args).toMatchObject({
      title: "Arquivo com a descrição da feature",
      defaultPath: PROJECT,
      filters: [{ extensions: ["md", "txt"] }],
    });
    expect(screen.queryByRole("textbox", { name: "Descrição da feature" })).toBeNull();
    expect(screen.getByRole("button", { name: "Anexar" }).hasAttribute("disabled")).toBe(true);
    expect(screen.queryByTestId("composer-start-reason")).toBeNull();

    await user.click(screen.getByTestId("planning-run"));
    expect(requestsOf(fake, "session.start")[0]).toMatchObject({ command: "planning", args: "docs/ideia.md" });
    expect(requestsOf(fake, "session.start")[0].attachmentsId).toBeUndefined();
  });

  it("removing the file brings the text box back", async () => {
    const user = userEvent.setup();
    render(<StartComposer />);
    fake.queueDialog("/outro/lugar/nota.txt");
    await user.click(screen.getByRole("button", { name: "Anexar" }));
    await user.click(screen.getByRole("menuitem", { name: "Arquivo do projeto" }));
    await user.click(await screen.findByRole("button", { name: "Remover o arquivo do projeto /outro/lugar/nota.txt" }));
    expect(screen.getByRole("textbox", { name: "Descrição da feature" })).toBeTruthy();
    expect(screen.getByTestId("composer-start-reason").textContent).toBe("descreva a feature");
  });
});

describe("the init card's badges", () => {
  const step = (id: string, status: string) => ({ id, file: `.spec/init/${id}.md`, status, staleInputs: [] });
  it.each([
    ["a missing step", ["presente", "ausente", "ausente", "ausente"], true, "Próximo passo: User stories"],
    ["a stale step", ["presente", "stale", "presente", "presente"], false, "Próximo passo: User stories"],
    ["a complete base", ["presente", "presente (sem stamp)", "presente", "presente"], false, "Base do projeto completa"],
  ])("%s", (_name, statuses, recommended, next) => {
    uiStore.reset();
    coreHost();
    const ids = ["project-description", "user-stories", "database-schema", "project-phases"];
    uiStore.setSlice("project", { current: { path: PROJECT, hasGit: true }, initSteps: ids.map((id, index) => step(id, statuses[index])) });
    render(<IntentCards />);
    const card = screen.getByRole("button", { name: /Descrever o projeto/ });
    expect(card.textContent?.includes("recomendado")).toBe(recommended);
    expect(card.textContent).toContain(next);
  });
});

describe("the composer area while the core takes no input", () => {
  beforeEach(() => {
    uiStore.reset();
    fake = coreHost();
    uiStore.setSlice("project", { current: { path: PROJECT, hasGit: true } });
    uiStore.setSlice("engines", { items: [{ name: "claude", installed: true, auth: "conectado", path: "/usr/bin/claude" }] });
  });

  it("says that what is sent waits, until the core takes its input again", () => {
    render(<ComposerArea tabId="t1" resumedTab={false} adjustToken={0} />);
    expect(screen.queryByRole("status")).toBeNull();
    act(() => uiStore.setSlice("core", { notTaking: true }));
    expect(screen.getByRole("status").textContent).toBe(
      "O assistente não está recebendo mensagens agora; o que você enviar espera para ser entregue.",
    );
    act(() => uiStore.setSlice("core", { notTaking: false }));
    expect(screen.queryByRole("status")).toBeNull();
  });
});
