// The window's notification centre: the last 200 notices, newest last, with their read marks.
import { uiStore } from "../base/store";

export type NotificationKind = "ask" | "permission" | "session" | "run" | "trello";

export interface NotificationItem {
  id: number;
  kind: NotificationKind;
  title: string;
  body: string;
  at: number;
  read: boolean;
}

export const CENTER_LIMIT = 200;

export function centerItems(items: readonly unknown[]): NotificationItem[] {
  return items as NotificationItem[];
}

export function addNotification(kind: NotificationKind, title: string, body: string): void {
  uiStore.setSlice("notificationCenter", (center) => {
    const item: NotificationItem = { id: center.nextId, kind, title, body, at: Date.now(), read: false };
    return { items: [...center.items, item].slice(-CENTER_LIMIT), nextId: center.nextId + 1 };
  });
}

export function markAllRead(): void {
  const items = centerItems(uiStore.getState().notificationCenter.items);
  if (items.every((item) => item.read)) return;
  uiStore.setSlice("notificationCenter", { items: items.map((item) => (item.read ? item : { ...item, read: true })) });
}

export function unreadCount(items: readonly unknown[]): number {
  return centerItems(items).filter((item) => !item.read).length;
}

/** The badge's text: the count, "99+" above 99. */
export function badgeText(count: number): string {
  return count > 99 ? "99+" : String(count);
}

export function openCenter(): void {
  uiStore.setSlice("notificationCenter", { open: true });
}

export function closeCenter(): void {
  uiStore.setSlice("notificationCenter", { open: false });
}

export function toggleCenter(): void {
  uiStore.setSlice("notificationCenter", (center) => ({ open: !center.open }));
}
