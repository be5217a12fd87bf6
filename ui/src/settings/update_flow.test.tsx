import { act, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BannerQueue } from "../workbench/banners/BannerQueue";
import { uiStore } from "../base/store";
import { FakeShell, settle } from "../test/fake_shell";
import {
  classifyUpdateCheck,
  confirmLine,
  confirmUpdateInstall,
  dismissUpdate,
  normaliseUpdateInfo,
  startUpdateInstall,
  UPDATE_CHECK_EVERY_MS,
} from "./update_flow";
import { UpdateConfirmDialog } from "./UpdateConfirmDialog";

describe("update answers", () => {
  it.each([
    [{ available: true, version: "9.9.9", notes: 3, reason: null }, { available: true, version: "9.9.9" }],
    [{ available: false, reason: "offline" }, { available: false, reason: "offline" }],
    [{ available: "yes", version: "1" }, { available: false }],
    [null, { available: false }],
    ["true", { available: false }],
  ])("%j normalises to %j", (answer, expected) => {
    expect(normaliseUpdateInfo(answer)).toEqual(expected);
  });

  it.each([
    [{ failure: "sem rede" }, { state: "error", reason: "sem rede" }],
    [{ answer: { available: true, version: "9.9.9" } }, { state: "available", version: "9.9.9" }],
    [{ answer: { available: true } }, { state: "available", version: null }],
    [{ answer: { available: false, reason: null } }, { state: "upToDate" }],
    [{ answer: { available: false } }, { state: "upToDate" }],
    [{ answer: { available: false, reason: "assinatura" } }, { state: "error", reason: "assinatura" }],
    [{ answer: { available: false, reason: "" } }, { state: "error", reason: "resposta inválida do verificador de atualizações" }],
    [{ answer: { version: "9" } }, { state: "error", reason: "resposta inválida do verificador de atualizações" }],
    [{ answer: [] }, { state: "error", reason: "resposta inválida do verificador de atualizações" }],
  ])("%j classifies as %j", (outcome, expected) => {
    expect(classifyUpdateCheck(outcome)).toEqual(expected);
  });

  it.each([
    [{ kind: "run", label: "loja" }, "execução: loja"],
    [{ kind: "sessão", label: "plano" }, "sessão: plano"],
    [{ kind: "outro", label: "x" }, "outro: x"],
    [{ kind: "unsaved-file", label: "/p/a.ts" }, "arquivo não salvo: /p/a.ts"],
  ])("confirmation line of %j", (entry, line) => {
    expect(confirmLine(entry)).toBe(line);
  });
});

describe("update flow", () => {
  let fake: FakeShell;
  beforeEach(() => {
    uiStore.reset();
    fake = new FakeShell()
      .install()
      .answer("core_request", null)
      .answer("update_install", null)
      .answer("app_unsaved_files", []);
  });
  afterEach(() => vi.useRealTimers());

  it("checks at mount and every 24 h while no banner shows, and hears the backend's finding", async () => {
    vi.useFakeTimers();
    fake.answer("update_check", { available: false, reason: null });
    render(<BannerQueue />);
    await act(() => settle());
    expect(fake.callsOf("update_check")).toHaveLength(1);
    await act(() => vi.advanceTimersByTimeAsync(UPDATE_CHECK_EVERY_MS));
    expect(fake.callsOf("update_check")).toHaveLength(2);
    act(() => fake.emit("main", "update://available", { available: false, version: "1.0.0" }));
    expect(document.querySelector("[data-testid=update-banner]")).toBeNull();
    act(() => fake.emit("main", "update://available", { available: true, version: "9.9.9" }));
    expect(document.querySelector("[data-testid=update-version]")?.textContent).toBe("Nova versão 9.9.9 disponível.");
    act(() => dismissUpdate());
    expect(document.querySelector("[data-testid=update-banner]")).toBeNull();
  });

  it("checks again when the installation's version changes, and drops an offer no longer made", async () => {
    fake.answer("update_check", { available: true, version: "9.9.9" });
    render(<BannerQueue />);
    await act(() => settle());
    expect(document.querySelector("[data-testid=update-version]")?.textContent).toBe("Nova versão 9.9.9 disponível.");
    fake.answer("update_check", { available: false, reason: "este Korvane é a versão 2.0.0, mas /p já tem a versão 9.9.9" });
    await act(async () => {
      fake.emit("main", "update://installation", { version: "9.9.9" });
      await settle();
    });
    expect(fake.callsOf("update_check")).toHaveLength(2);
    expect(document.querySelector("[data-testid=update-banner]")).toBeNull();
  });

  it.each([
    ["an offer no longer made goes", { available: false }, null],
    ["an offer that stands shows the failure", { available: true, version: "9.9.9" }, "Falha ao instalar a atualização: nenhuma atualização disponível"],
  ])("a failed install checks again: %s", async (_name, recheck, error) => {
    fake.answer("update_check", { available: true, version: "9.9.9" }).answer("app_active_processes", []);
    fake.fail("update_install", "nenhuma atualização disponível");
    render(<BannerQueue />);
    await act(() => settle());
    fake.answer("update_check", recheck);
    await act(() => startUpdateInstall());
    expect(fake.callsOf("update_check")).toHaveLength(2);
    expect(uiStore.getState().update).toMatchObject({ installing: false, error, check: recheck });
    expect(document.querySelector("[data-testid=update-banner]") !== null).toBe(recheck.available);
  });

  it("a failed check shows the warning banner with its text and no install button", async () => {
    fake.fail("update_check", "sem rede");
    render(<BannerQueue />);
    await act(() => settle());
    const banner = document.querySelector("[data-testid=update-banner]");
    expect(banner?.querySelector(".callout-title")?.textContent).toBe("Falha ao verificar atualizações: sem rede");
    expect(document.querySelector("[data-testid=update-install]")).toBeNull();
  });

  it("unsaved editor files and running processes ask first; processes still running after 10 s fail the install", async () => {
    vi.useFakeTimers();
    fake.answer("app_active_processes", [{ kind: "run", label: "loja" }]);
    uiStore.setSlice("editor", { dirty: new Set(["/p/a.ts"]) });
    await startUpdateInstall();
    expect(uiStore.getState().update.confirm).toEqual([
      { kind: "run", label: "loja" },
      { kind: "unsaved-file", label: "/p/a.ts" },
    ]);
    const confirming = confirmUpdateInstall();
    await vi.advanceTimersByTimeAsync(10_200);
    await confirming;
    expect(fake.callsOf("core_request")[0].args).toEqual({ payload: { type: "core.cancelAll" } });
    expect(fake.callsOf("update_install")).toHaveLength(0);
    expect(uiStore.getState().update).toMatchObject({
      confirming: false,
      installing: false,
      confirmError: "Falha ao instalar a atualização: os processos não terminaram em 10 s; a atualização não foi instalada",
    });
  });

  it("lists every window's unsaved files once, even with no process running, and installs nothing yet", async () => {
    fake.answer("app_active_processes", []).answer("app_unsaved_files", [
      { window: "main", paths: ["/p/a.ts"] },
      { window: "project-q", paths: ["/q/b.ts", "/p/a.ts", 7] },
      { window: "project-r", paths: "/r/c.ts" },
      null,
    ]);
    uiStore.setSlice("editor", { dirty: new Set(["/p/a.ts"]) });
    render(<UpdateConfirmDialog />);
    await act(() => startUpdateInstall());
    const list = within(screen.getByTestId("update-confirm-dialog")).getByTestId("update-confirm-list");
    expect([...list.querySelectorAll("li")].map((line) => line.textContent)).toEqual([
      "arquivo não salvo: /p/a.ts",
      "arquivo não salvo: /q/b.ts",
    ]);
    expect(fake.callsOf("update_install")).toHaveLength(0);
  });

  it("a failed ask for the other windows' files still lists this window's own", async () => {
    fake.answer("app_active_processes", []).fail("app_unsaved_files", "falhou");
    uiStore.setSlice("editor", { dirty: new Set(["/p/a.ts"]) });
    await startUpdateInstall();
    expect(uiStore.getState().update.confirm).toEqual([{ kind: "unsaved-file", label: "/p/a.ts" }]);
  });

  it("installs at once when nothing runs, and after confirming once the processes end", async () => {
    fake.answer("app_active_processes", []);
    await startUpdateInstall();
    expect(fake.callsOf("update_install")).toHaveLength(1);
    uiStore.reset();
    let polls = 0;
    fake.respond("app_active_processes", () => (polls++ < 1 ? [{ kind: "sessão", label: "s" }] : []));
    await startUpdateInstall();
    await confirmUpdateInstall();
    expect(fake.callsOf("update_install")).toHaveLength(2);
    expect(uiStore.getState().update).toMatchObject({ confirm: null, confirming: false, installing: true });
  });
});
