import { beforeEach, describe, expect, it } from "vitest";
import { act, render, screen } from "@testing-library/react";
import { FakeShell } from "../../test/fake_shell";
import { uiStore } from "../../base/store";
import { BannerQueue } from "./BannerQueue";

const coreDown = { code: 137, restarting: true, restarts: 1 };

describe("BannerQueue", () => {
  beforeEach(() => {
    uiStore.reset();
    // The window's own update check stays unanswered, so it leaves the banners set here alone.
    new FakeShell().install().defer("update_check");
  });

  it("shows nothing while no banner is active", () => {
    render(<BannerQueue />);
    expect(screen.queryByTestId("banner-queue")).toBeNull();
  });

  it("core down and an update: the core banner with +1 aviso, then the update alone", () => {
    uiStore.setSlice("core", { down: coreDown });
    uiStore.setSlice("update", { check: { available: true, version: "2.1.0" } });
    render(<BannerQueue />);
    expect(screen.getByTestId("banner-queue").dataset.banner).toBe("coreDown");
    expect(screen.getByTestId("banner-queue-more").textContent).toBe("+1 aviso");
    expect(screen.getByRole("alert").textContent).toContain("O núcleo do app caiu (código 137).");
    expect(screen.getByRole("alert").textContent).toContain("Reiniciando…");
    act(() => uiStore.setSlice("core", { down: null }));
    expect(screen.getByTestId("banner-queue").dataset.banner).toBe("update");
    expect(screen.queryByTestId("banner-queue-more")).toBeNull();
  });

  it("all three active: +2 avisos, and the button opens the notification centre", () => {
    uiStore.setSlice("core", { down: { code: null, restarting: false, restarts: 5 } });
    uiStore.setSlice("project", { current: { path: "/p", hasGit: true } });
    render(<BannerQueue />);
    // The queue resets the automation's notices when it mounts for a project; this one comes later.
    act(() => uiStore.setSlice("trelloAutomation", { warnings: [{ project: "/p", listId: "l1", listName: null, error: "other" }] }));
    // After the window's own check started, which clears the last error.
    act(() => uiStore.setSlice("update", { error: "sem rede" }));
    const more = screen.getByTestId("banner-queue-more");
    expect(more.textContent).toBe("+2 avisos");
    expect(more.getAttribute("title")).toBe("Abrir a central de notificações");
    expect(screen.getByRole("alert").textContent).toContain("(código —)");
    expect(screen.getByRole("alert").textContent).toContain("Não foi possível reiniciar o núcleo; reabra o app.");
    act(() => more.click());
    expect(uiStore.getState().notificationCenter.open).toBe(true);
  });

  it("a core that cannot start again after another process updated Korvane: the banner asks to open the app again", () => {
    uiStore.setSlice("core", { down: { code: null, restarting: false, restarts: 1, updated: true } });
    render(<BannerQueue />);
    const alert = screen.getByRole("alert").textContent;
    expect(alert).toContain("O Korvane foi atualizado enquanto estava aberto. Reabra o app para continuar com a nova versão.");
    expect(alert).not.toContain("Não foi possível reiniciar o núcleo");
  });

  it("a Trello warning of another project is no banner", () => {
    uiStore.setSlice("project", { current: { path: "/p", hasGit: true } });
    render(<BannerQueue />);
    act(() => uiStore.setSlice("trelloAutomation", { warnings: [{ project: "/outro", listId: "l1", listName: null, error: "other" }] }));
    expect(screen.queryByTestId("banner-queue")).toBeNull();
  });
});
