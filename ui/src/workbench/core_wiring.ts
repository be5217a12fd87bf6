// Installs every area's steps of the core dispatcher. The dispatcher runs them in its own fixed
// order; this only says which area's function answers each step.
import { installCoreHook } from "../base/core/core_hooks";
import { beforeSessionEvent, persistSessionEvent, type PersistBefore } from "../conversations/conversation_persistence";
import { onPluginInstallEvent } from "../conversations/plugin_install";
import { isSessionEvent, routeSessionEvent } from "../conversations/session_routing";
import { applyEngineEvent } from "../engines/engine_store";
import { recordHistoryFromEvent } from "../conversations/history_recorder";
import { resendInitWatches } from "../home/base/init_watch";

export function wireCoreEvents(): void {
  installCoreHook("beforeSession", beforeSessionEvent);
  installCoreHook("sessionEvent", (event) => {
    if (isSessionEvent(event)) routeSessionEvent(event);
  });
  installCoreHook("persistSession", (event, before) => persistSessionEvent(event, before as PersistBefore | null));
  installCoreHook("pluginInstall", onPluginInstallEvent);
  installCoreHook("enginesEvent", applyEngineEvent);
  installCoreHook("historyEvent", recordHistoryFromEvent);
  installCoreHook("coreRecovered", resendInitWatches);
}
