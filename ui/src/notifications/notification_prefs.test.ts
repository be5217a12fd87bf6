import { beforeEach, describe, expect, it } from "vitest";
import { uiStore } from "../base/store";
import { FakeShell } from "../test/fake_shell";
import { loadNotificationPrefs, parseNotificationPrefs, toggleMuted, togglePopup, toggleSound } from "./notification_prefs";

const DEFAULTS = { muted: false, sound: true, popup: true };

describe("notification preferences", () => {
  beforeEach(() => uiStore.reset());

  it.each([
    ["{bad", DEFAULTS],
    [null, DEFAULTS],
    [[true], DEFAULTS],
    ["[]", DEFAULTS],
    [7, DEFAULTS],
    ['{"muted":true}', { muted: true, sound: true, popup: true }],
    [{ sound: false, popup: "sim", muted: 1 }, { muted: false, sound: false, popup: true }],
    [{ muted: true, sound: false, popup: false }, { muted: true, sound: false, popup: false }],
  ])("%j reads as %j", (value, expected) => {
    expect(parseNotificationPrefs(value)).toEqual(expected);
  });

  it("a stored popup without the page's permission is switched off and saved", async () => {
    const fake = new FakeShell().install().answer("prefs_get", { popup: true }).answer("prefs_set", null);
    fake.respond("notification_permission", () => "denied");
    await loadNotificationPrefs();
    expect(uiStore.getState().notifications).toMatchObject({ popup: false, sound: true, loaded: true });
    expect(fake.callsOf("prefs_set")[0].args).toEqual({ key: "notifications", value: { muted: false, sound: true, popup: false } });
  });

  it("switching the popup on when the permission is refused leaves it off with the notice; muted blocks the others", async () => {
    const fake = new FakeShell().install().answer("prefs_set", null);
    fake.respond("notification_permission", () => "denied");
    uiStore.setSlice("notifications", { popup: false, loaded: true });
    await togglePopup();
    expect(uiStore.getState().notifications).toMatchObject({ popup: false, popupNotice: true });
    await toggleMuted();
    await toggleSound();
    await togglePopup();
    expect(uiStore.getState().notifications).toMatchObject({ muted: true, sound: true, popup: false });
  });
});
