import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { coreRequest } from "../base/core/core_client";
import { dispatchCoreEvent } from "../base/core/core_dispatch";
import { uiStore } from "../base/store";
import { coreHost, PROJECT } from "../test/core_events";
import { settle, type FakeShell } from "../test/fake_shell";
import { centerItems } from "./notification_center";
import { startNotifications } from "./notification_wiring";

describe("notification wiring", () => {
  let fake: FakeShell;
  let stop: () => void;
  beforeEach(() => {
    uiStore.reset();
    fake = coreHost().answer("notify_sound", null).answer("notify_popup", null);
    stop = startNotifications();
  });
  afterEach(() => stop());

  it("core events reach the centre at once and the sound once the preferences are loaded", async () => {
    dispatchCoreEvent({ type: "ask.user", sessionId: "w1", request_id: "q1", project: PROJECT });
    expect(centerItems(uiStore.getState().notificationCenter.items).map((item) => item.kind)).toEqual(["ask"]);
    await settle();
    expect(fake.callsOf("notify_sound")).toHaveLength(0);
    uiStore.setSlice("notifications", { loaded: true });
    await settle();
    expect(fake.callsOf("notify_sound")).toHaveLength(1);
  });

  it("a session the user cancels through the core client gives no notice of its end", async () => {
    uiStore.setSlice("notifications", { loaded: true });
    await coreRequest({ type: "session.cancel", project: PROJECT, sessionId: "w2" });
    dispatchCoreEvent({ type: "session.started", session_id: "e2", sessionId: "w2", command: "planning", project: PROJECT });
    dispatchCoreEvent({ type: "session.result", session_id: "e2", sessionId: "w2", project: PROJECT, is_error: false });
    expect(uiStore.getState().notificationCenter.items).toEqual([]);
  });
});
