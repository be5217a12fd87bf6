import { describe, expect, it } from "vitest";
import type { RunRecord } from "../../runs/run_history";
import { runStatusOf } from "../../runs/run_history";
import type { StoreState } from "../../base/store_state";
import { initialStoreState } from "../initial_state";
import { engineReadiness, lastRunByProject, notificationReadiness, whereStopped } from "./welcome_model";

const record = (projectPath: string, startedAt: number, extra: Partial<RunRecord> = {}): RunRecord => ({
  runId: `r${startedAt}`,
  projectPath,
  startedAt,
  endedAt: null,
  status: "finished",
  input: "",
  ...extra,
});

describe("welcome model", () => {
  it("keeps the latest run of each project", () => {
    const last = lastRunByProject([record("/a", 5), record("/b", 1), record("/a", 9), record("/a", 7)]);
    expect(last.get("/a")!.startedAt).toBe(9);
    expect(last.get("/b")!.startedAt).toBe(1);
  });

  it.each([
    [".spec/features/login/PHASES.md", "login"],
    ["/home/ana/app/.spec/features/carrinho/PHASES.md", "carrinho"],
    ["C:\\app\\.spec\\features\\busca\\PHASES.md", "busca"],
    ["docs/PHASES.md", "PHASES.md"],
  ])("a run of %s stopped at %s", (input, where) => expect(whereStopped(input)).toBe(where));

  it.each<[string, Partial<RunRecord>, string]>([
    ["running", { status: "running" }, "em-andamento"],
    ["finished", { status: "finished" }, "concluida"],
    ["cancelled", { status: "cancelado" }, "cancelada"],
    ["failed at once without tokens", { status: "failed", startedAt: 10, endedAt: 10 }, "nao-iniciou"],
    ["failed after tokens", { status: "failed", startedAt: 10, endedAt: 10, tokensIn: 3 }, "falhou"],
    ["failed later", { status: "failed", startedAt: 10, endedAt: 12 }, "falhou"],
  ])("a %s run reads %s", (_name, extra, status) => expect(runStatusOf(record("/a", 10, extra))).toBe(status));

  const withState = (patch: (state: StoreState) => void) => {
    const state = initialStoreState();
    patch(state);
    return state;
  };

  it.each<[string, (state: StoreState) => void, true | false | "checking"]>([
    ["never checked", () => undefined, "checking"],
    ["checked, nothing connected", (s) => void (s.engines.checkedAt = 1), false],
    ["an installed connected engine", (s) => void (s.engines.items = [{ name: "agent", installed: true, auth: "conectado" }]), true],
  ])("engine readiness: %s", (_name, patch, expected) => expect(engineReadiness(withState(patch))).toBe(expected));

  it.each<[string, Partial<StoreState["notifications"]>, true | false | "checking"]>([
    ["not loaded", { loaded: false }, "checking"],
    ["muted", { loaded: true, muted: true }, false],
    ["popup and sound off", { loaded: true, popup: false, sound: false }, false],
    ["sound only", { loaded: true, popup: false, sound: true }, true],
  ])("notification readiness: %s", (_name, notifications, expected) =>
    expect(notificationReadiness(withState((s) => void Object.assign(s.notifications, notifications)))).toBe(expected));
});
