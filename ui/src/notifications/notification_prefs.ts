// The user's notification preferences: stored as one JSON object under `notifications`, read
// leniently, followed across windows, and switched from the settings.
import { notificationPermissionGranted, requestNotificationPermission } from "../base/adapter";
import { readPreference, writePreference } from "../base/preferences";
import { uiStore } from "../base/store";

export interface NotificationPrefs {
  muted: boolean;
  sound: boolean;
  popup: boolean;
}

export const DEFAULT_NOTIFICATION_PREFS: Readonly<NotificationPrefs> = { muted: false, sound: true, popup: true };
export const NOTIFICATION_PREFS_KEY = "notifications";

/** Reads a stored value (an object, or its JSON text); anything unreadable takes the defaults, field by field. */
export function parseNotificationPrefs(value: unknown): NotificationPrefs {
  let parsed = value;
  if (typeof value === "string") {
    try {
      parsed = JSON.parse(value);
    } catch {
      parsed = null;
    }
  }
  if (!parsed || typeof parsed !== "object" || Array.isArray(parsed)) return { ...DEFAULT_NOTIFICATION_PREFS };
  const record = parsed as Record<string, unknown>;
  const field = (name: keyof NotificationPrefs) =>
    typeof record[name] === "boolean" ? (record[name] as boolean) : DEFAULT_NOTIFICATION_PREFS[name];
  return { muted: field("muted"), sound: field("sound"), popup: field("popup") };
}

function currentPrefs(): NotificationPrefs {
  const { muted, sound, popup } = uiStore.getState().notifications;
  return { muted, sound, popup };
}

/** Writes the three values; a failed write is ignored (the window keeps its choice). */
export function saveNotificationPrefs(): Promise<void> {
  return writePreference(NOTIFICATION_PREFS_KEY, currentPrefs());
}

async function permissionGranted(): Promise<boolean> {
  try {
    return await notificationPermissionGranted();
  } catch {
    return false;
  }
}

/** Reads the preferences at start; a popup without the page's permission is switched off and saved. */
export async function loadNotificationPrefs(): Promise<void> {
  let prefs: NotificationPrefs;
  try {
    prefs = parseNotificationPrefs(await readPreference(NOTIFICATION_PREFS_KEY));
  } catch {
    prefs = { ...DEFAULT_NOTIFICATION_PREFS };
  }
  const revoked = prefs.popup && !(await permissionGranted());
  if (revoked) prefs.popup = false;
  uiStore.setSlice("notifications", { ...prefs, loaded: true });
  if (revoked) await saveNotificationPrefs();
}

/** A change of the preference made by any window. */
export function applyNotificationPrefsChange(value: unknown): void {
  uiStore.setSlice("notifications", parseNotificationPrefs(value));
}

export function toggleMuted(): Promise<void> {
  uiStore.setSlice("notifications", (prefs) => ({ muted: !prefs.muted }));
  return saveNotificationPrefs();
}

export async function toggleSound(): Promise<void> {
  if (uiStore.getState().notifications.muted) return;
  uiStore.setSlice("notifications", (prefs) => ({ sound: !prefs.sound }));
  await saveNotificationPrefs();
}

export async function togglePopup(): Promise<void> {
  const prefs = uiStore.getState().notifications;
  if (prefs.muted) return;
  if (prefs.popup) {
    uiStore.setSlice("notifications", { popup: false, popupNotice: false });
    await saveNotificationPrefs();
    return;
  }
  let granted = await permissionGranted();
  if (!granted) granted = (await requestNotificationPermission().catch(() => "denied")) === "granted";
  uiStore.setSlice("notifications", { popup: granted, popupNotice: !granted });
  await saveNotificationPrefs();
}

export function clearPopupNotice(): void {
  if (uiStore.getState().notifications.popupNotice) uiStore.setSlice("notifications", { popupNotice: false });
}
