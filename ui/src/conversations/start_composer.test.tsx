import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it } from "vitest";
import { uiStore } from "../shell/store";
import { coreHost, PROJECT } from "../test/core_events";
import { StartComposer } from "./StartComposer";

describe("StartComposer hand-overs", () => {
  beforeEach(() => {
    uiStore.reset();
    coreHost();
    uiStore.setSlice("project", { current: { path: PROJECT, hasGit: true } });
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
