// Installing the harness plugin that a blocked start asked for, then sending the same start again.
import { errorText } from "../base/adapter";
import { coreRequest } from "../base/core/core_client";
import type { CoreEvent } from "../base/core/core_event";
import { uiStore } from "../base/store";
import { translate } from "../base/translate";
import { forgetStart, rememberedStart } from "./remembered_starts";
import { isPluginBlock } from "./session_reducer";
import { applySessionUpdate } from "./session_routing";
import { claimTab, switchTab } from "./tabs";

function blockedSessionId(): string | null {
  const blocked = uiStore.getState().session.blocked as { sessionId?: unknown } | null;
  return typeof blocked?.sessionId === "string" ? blocked.sessionId : null;
}

function clearActiveTabRejection(): void {
  uiStore.setSlice("tabs", (tabs) => ({
    items: tabs.items.map((tab) => (tab.id === tabs.activeId ? { ...tab, rejection: null } : tab)),
  }));
}

/** Installs the plugin the active tab's block asks for. */
export async function installHarnessPlugin(): Promise<void> {
  const { session } = uiStore.getState();
  if (!isPluginBlock(session.blocked) || session.pluginInstall?.status === "installing") return;
  const sessionId = blockedSessionId();
  const start = sessionId ? rememberedStart(sessionId) : null;
  if (!start) return;
  uiStore.setSlice("session", { pluginInstall: { status: "installing", reason: null } });
  const { project, engine, enginePath, pathEnv } = start.request;
  try {
    await coreRequest({ type: "plugin.install", project, sessionId, engine, enginePath, pathEnv });
  } catch (error) {
    uiStore.setSlice("session", { pluginInstall: { status: "error", reason: errorText(error) } });
  }
}

/** Drops the plugin offer: the remembered start, the block and the tab's rejection. */
export function dismissPluginConsent(): void {
  const sessionId = blockedSessionId();
  if (sessionId) forgetStart(sessionId);
  uiStore.setSlice("session", { blocked: null, pluginInstall: null });
  clearActiveTabRejection();
}

function tabShowingBlock(sessionId: string): string | null {
  const { tabs, session } = uiStore.getState();
  const tab = tabs.items.find((item) => {
    const held = item.id === tabs.activeId ? session : item.session;
    return (held?.blocked as { sessionId?: unknown } | null)?.sessionId === sessionId;
  });
  return tab?.id ?? null;
}

/** The core's answer to `plugin.install`: an error is shown; success sends the blocked start again. */
export function onPluginInstallEvent(event: CoreEvent): void {
  if (event.type !== "plugin.install" || typeof event.sessionId !== "string") return;
  const sessionId = event.sessionId;
  const tabId = tabShowingBlock(sessionId);
  if (tabId === null) return;
  switchTab(tabId);
  if (event.status !== "ok") {
    const reason = typeof event.reason === "string" && event.reason !== "" ? event.reason : translate("plugin.install.noReason");
    uiStore.setSlice("session", { pluginInstall: { status: "error", reason } });
    return;
  }
  const start = rememberedStart(sessionId);
  uiStore.setSlice("session", { blocked: null, pluginInstall: null });
  clearActiveTabRejection();
  if (!start) return;
  const { request, worktree } = start;
  claimTab({ sessionId, project: request.project, command: request.command, worktree, conversationId: sessionId });
  if (typeof request.model === "string") applySessionUpdate(sessionId, { selectedModel: request.model });
  coreRequest(request).catch(() => applySessionUpdate(sessionId, { starting: false }));
}
