import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it } from "vitest";
import { uiStore } from "../base/store";
import { FakeShell } from "../test/fake_shell";
import { PlanReadyCard } from "./PlanReadyCard";

const PHASES = "# Fases\r\n\r\n## Phase 1: Preparar\r\n- [ ] a\r\n## Phase 2: Construir\r\n- [ ] b\r\n* [x] c\r\n## Notas\r\n- [ ] d\r\n";

describe("PlanReadyCard", () => {
  beforeEach(() => {
    uiStore.reset();
    uiStore.setSlice("project", { current: { path: "/p/", hasGit: true } });
  });

  it("lists the phases of the document and Construir agora opens the build with it", async () => {
    const fake = new FakeShell().install().answer("file_read", { text: PHASES, eol: "crlf", finalNewline: true, mtime: 5 });
    const user = userEvent.setup();
    render(<PlanReadyCard project="/p/" phasesPath=".spec/features/login/PHASES.md" revision={1} />);
    const list = await screen.findByRole("list", { name: "Fases do plano" });
    expect(Array.from(list.children).map((item) => item.textContent)).toEqual(["Fase 1: Preparar1 tarefa", "Fase 2: Construir2 tarefas"]);
    expect((fake.callsOf("file_read")[0].args as { path: string }).path).toBe("/p/.spec/features/login/PHASES.md");
    await user.click(screen.getByRole("button", { name: "Construir agora" }));
    expect(uiStore.getState().ui).toMatchObject({ runDoc: ".spec/features/login/PHASES.md", mode: "construir" });
  });

  it("says when the document cannot be read", async () => {
    new FakeShell().install().fail("file_read", "sem acesso");
    render(<PlanReadyCard project="/p" phasesPath="x/PHASES.md" revision={1} />);
    expect((await screen.findByRole("alert")).textContent).toBe("Não foi possível ler as fases do plano: sem acesso");
  });
});
