import { act, render, renderHook, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { uiStore } from "../../base/store";
import { coreHost, PROJECT, requestsOf } from "../../test/core_events";
import { settle, type FakeShell } from "../../test/fake_shell";
import { baseSummary, nextInitStepIndex, staleInputLabel, stripText, type InitStep } from "../../conversations/base_summary";
import { useInitWatch } from "./init_watch";
import { ProjectBaseStrip } from "./ProjectBaseStrip";

let fake: FakeShell;

const step = (id: string, status: string, staleInputs: string[] = []): InitStep => ({ id, file: `.spec/init/${id}.md`, status, staleInputs });
const ids = ["project-description", "user-stories", "database-schema", "project-phases"];
const report = (...statuses: string[]) => statuses.map((status, index) => step(ids[index], status));

function openProject(steps: InitStep[] | null): void {
  uiStore.setSlice("project", { current: { path: PROJECT, hasGit: true }, initSteps: steps });
  uiStore.setSlice("engines", { items: [{ name: "claude", installed: true, auth: "conectado" }] });
}

describe("project base", () => {
  beforeEach(() => {
    uiStore.reset();
    fake = coreHost();
  });

  it("two views of one project: one watch at the first mount, one unwatch after the last", async () => {
    const first = renderHook(() => useInitWatch("/dois"));
    const second = renderHook(() => useInitWatch("/dois"));
    first.unmount();
    await settle();
    expect([requestsOf(fake, "init.watch").length, requestsOf(fake, "init.unwatch").length]).toEqual([1, 0]);
    second.unmount();
    await settle();
    expect(requestsOf(fake, "init.unwatch").map((payload) => payload.project)).toEqual(["/dois"]);
  });

  it.each([
    { name: "stale wins over missing and names only the stale step", steps: [step("user-stories", "stale"), step("database-schema", "ausente")], kind: "stale", text: "Desatualizado: Histórias de uso" },
    { name: "one stale step with two inputs names its cause", steps: [step("project-phases", "stale", ["docs/a/user-stories.md", "src/x.ts"])], kind: "stale", text: "Desatualizado: Fases do projeto (Mudou: Histórias de uso, src/x.ts)" },
    { name: "two stale steps give no cause", steps: [step("user-stories", "stale", ["a"]), step("project-phases", "stale", ["b"])], kind: "stale", text: "Desatualizado: Histórias de uso, Fases do projeto" },
    { name: "without a stamp counts as ready", steps: report("presente", "presente (sem stamp)"), kind: "ready", text: "2 de 2 documentos prontos" },
    { name: "an empty report is ready", steps: [], kind: "ready", text: "0 de 0 documentos prontos" },
    { name: "missing steps", steps: report("presente", "ausente", "ausente"), kind: "missing", text: "Falta: Histórias de uso, Banco de dados" },
    { name: "no report", steps: null, kind: "loading", text: "consultando o status…" },
  ])("summary: $name", ({ steps, kind, text }) => {
    const summary = baseSummary(steps);
    expect([summary.kind, stripText(summary)]).toEqual([kind, text]);
  });

  it("labels a stale input by its step, else as its whole path; no next step when all are ready", () => {
    expect(staleInputLabel(".spec/init/user-stories.md")).toBe("Histórias de uso");
    expect(staleInputLabel("src/app/readme.md")).toBe("src/app/readme.md");
    expect(nextInitStepIndex(report("presente (sem stamp)", "presente"))).toBeNull();
    expect(nextInitStepIndex(report("presente", "stale", "ausente"))).toBe(1);
  });

  it("with nothing ready the strip opens its steps; one ready document keeps them folded", async () => {
    fake.answer("prefs_get", false);
    openProject(report("ausente", "ausente", "ausente", "ausente"));
    const view = render(<ProjectBaseStrip />);
    await act(() => settle(10));
    const strip = screen.getByTestId("project-base-strip");
    expect(strip.getAttribute("data-state")).toBe("missing");
    expect(screen.getAllByRole("region", { name: "Base do projeto" })).toHaveLength(2);
    expect(within(strip).getByRole("button", { name: "Esconder detalhes" }).getAttribute("aria-expanded")).toBe("true");
    expect(within(strip).getAllByRole("listitem").map((item) => item.getAttribute("aria-label"))).toEqual([
      "Passo 1: Descrição",
      "Passo 2: Histórias de uso",
      "Passo 3: Banco de dados",
      "Passo 4: Fases do projeto",
    ]);
    view.unmount();
    openProject(report("presente", "ausente", "ausente", "ausente"));
    render(<ProjectBaseStrip />);
    await act(() => settle(10));
    expect(screen.getByRole("button", { name: "Ver detalhes" }).getAttribute("aria-expanded")).toBe("false");
    expect(screen.getByRole("button", { name: "Próximo passo" })).toBeTruthy();
  });

  it("a stale report offers Atualizar; the steps show the default list with … while no report came", async () => {
    openProject([step("user-stories", "stale", ["x"]), step("database-schema", "ausente")]);
    const view = render(<ProjectBaseStrip />);
    await act(() => settle(10));
    expect(screen.getByRole("button", { name: "Atualizar" })).toBeTruthy();
    view.unmount();
    openProject(null);
    render(<ProjectBaseStrip />);
    await act(() => settle(10));
    act(() => screen.getByRole("button", { name: "Ver detalhes" }).click());
    const items = screen.getAllByRole("listitem");
    expect(items.map((item) => item.textContent?.endsWith("…"))).toEqual([true, true, true, true]);
    expect(screen.queryByText(/Base completa/)).toBeNull();
    expect(screen.getAllByRole("button", { name: "Próximo passo" })).toHaveLength(1);
  });

  it("dismissing hides the strip at once and a read still in flight does not bring it back", async () => {
    const reads = fake.defer("prefs_get");
    openProject(report("ausente", "ausente", "ausente", "ausente"));
    render(<ProjectBaseStrip />);
    act(() => screen.getByRole("button", { name: "Não mostrar mais a base do projeto" }).click());
    expect(screen.queryByRole("region", { name: "Base do projeto" })).toBeNull();
    await act(async () => reads[0].resolve(false));
    expect(screen.queryByRole("region", { name: "Base do projeto" })).toBeNull();
    const writes = fake.callsOf("prefs_set").map((call) => call.args);
    expect(writes).toEqual([{ key: `home.baseDismissed:${PROJECT}`, value: true }]);
  });

  it("Próximo passo starts the init conversation", async () => {
    openProject(report("ausente", "ausente", "ausente", "ausente"));
    render(<ProjectBaseStrip />);
    await act(() => settle(10));
    await act(async () => screen.getAllByRole("button", { name: "Próximo passo" })[0].click());
    await act(() => settle(10));
    expect(requestsOf(fake, "session.start")).toMatchObject([{ command: "init", project: PROJECT, engine: "claude" }]);
  });
});
