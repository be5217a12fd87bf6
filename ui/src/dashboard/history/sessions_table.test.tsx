import { act, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { uiStore } from "../../base/store";
import { coreHost, PROJECT } from "../../test/core_events";
import type { SessionRow } from "../../runs/history_rows";
import { sessionActionOf, SessionsTable } from "./SessionsTable";

const OTHER = "/home/ana/outro";
const running = (extra: Partial<SessionRow>): SessionRow => ({ sessionId: "eng-1", command: "chat", engine: "claude", startedAt: 1_000, endedAt: null, projectPath: PROJECT, ...extra });

describe("a running session's action", () => {
  it.each([
    ["this window's session", running({}), "eng-1", PROJECT, { kind: "continue", command: "chat" }],
    ["this window's session of an unknown command", running({ command: "review" }), "eng-1", PROJECT, null],
    ["another project's session", running({ sessionId: "eng-2", projectPath: OTHER }), "eng-1", PROJECT, { kind: "open", project: OTHER }],
    ["another project with no project open", running({ projectPath: OTHER }), null, null, null],
    ["a session of this project held by no window here", running({ sessionId: "eng-2" }), "eng-1", PROJECT, null],
    ["an ended session", running({ endedAt: 1_060 }), "eng-1", PROJECT, null],
  ])("%s", (_name, row, active, open, expected) => {
    expect(sessionActionOf(row, active, open)).toEqual(expected);
  });
});

describe("the sessions table", () => {
  beforeEach(() => {
    uiStore.reset();
    coreHost();
    uiStore.setSlice("project", { current: { path: PROJECT, hasGit: true } as never });
    uiStore.setSlice("session", { sessionId: "eng-1" });
    uiStore.setSlice("ui", { mode: "construir" });
  });

  it("labels the commands and Continuar goes back to the conversation's intent", async () => {
    render(
      <SessionsTable
        rows={[running({ command: "init" }), { ...running({ sessionId: "x", command: "review" }), endedAt: 1_030 }]}
        nowMs={2_000_000}
        empty=""
      />,
    );
    expect(screen.getByText("Descrever o projeto")).toBeTruthy();
    expect(screen.getByText("/review")).toBeTruthy();
    await act(async () => screen.getByRole("button", { name: "Continuar" }).click());
    const state = uiStore.getState();
    expect(state.ui.commandScreen).toBe("init");
    expect(state.screen).toBe("project");
    expect(state.ui.mode).toBe("inicio");
  });
});
