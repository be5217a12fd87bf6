import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { uiStore } from "../base/store";
import { addNotification, badgeText } from "./notification_center";
import { bellLabel, NotificationBell } from "./NotificationBell";

describe("notification bell", () => {
  beforeEach(() => uiStore.reset());

  it.each([
    [0, "Notificações", "0"],
    [1, "Notificações, 1 não lida", "1"],
    [99, "Notificações, 99 não lidas", "99"],
    [100, "Notificações, 100 não lidas", "99+"],
  ])("%i unread: %s, badge %s", (count, label, badge) => {
    expect(bellLabel(count)).toBe(label);
    expect(badgeText(count)).toBe(badge);
  });

  it("opens the centre with the newest first, marks all read, and the empty centre leads to the settings", () => {
    render(<NotificationBell />);
    const bell = screen.getByTestId("notification-bell");
    fireEvent.click(bell);
    expect(document.activeElement).toBe(screen.getByTestId("notification-panel"));
    fireEvent.click(screen.getByRole("button", { name: "Configurar notificações" }));
    expect(uiStore.getState()).toMatchObject({ screen: "settings", ui: { settingsSection: "notifications" }, notificationCenter: { open: false } });

    act(() => {
      addNotification("run", "Execução concluída", "loja — todas as fases concluídas");
      addNotification("ask", "Pergunta do agente", "");
    });
    expect(screen.getByTestId("notification-count").textContent).toBe("2");
    fireEvent.click(bell);
    const items = screen.getAllByTestId("notification-item");
    expect(items.map((item) => item.dataset.kind)).toEqual(["ask", "run"]);
    expect(items[0].textContent).toContain("não lida");
    fireEvent.click(screen.getByTestId("notification-mark-read"));
    expect(screen.queryByTestId("notification-count")).toBeNull();
    expect((screen.getByTestId("notification-mark-read") as HTMLButtonElement).disabled).toBe(true);
    fireEvent.keyDown(screen.getByTestId("notification-panel"), { key: "Escape" });
    expect(screen.queryByTestId("notification-panel")).toBeNull();
    expect(document.activeElement).toBe(bell);
  });
});
