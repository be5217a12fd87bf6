// The dashboard screen: a tab bar (overview, runs, sessions) under the overlay's header and close
// button, the overview or a history list below, and the live refresh while the overview shows.
import { useEffect, useRef } from "react";
import { HistoryView } from "./history/HistoryView";
import { TabBar } from "../base/controls/TabBar";
import { openPainelTab } from "../base/navigation";
import { uiStore, useUiState } from "../base/store";
import { translate } from "../base/translate";
import { listenOwnWindow, subscribeUntilTeardown } from "../base/adapter";
import { loadPainel, openPainel, refreshPainelSilently } from "./painel_actions";
import { PainelOverview } from "./PainelOverview";

const TABS = ["overview", "runs", "sessions"] as const;
const LIVE_KEYS = new Set(["painel.budget", "painel.fxRate", "painel.slos", "painel.publishFailureDays"]);
const LIVE_PREFIXES = ["trello.inProgressList:", "trello.doneList:", "trello.flow:", "trello.board:"];

/** Whether a changed preference feeds the dashboard. */
export function refreshesPainel(key: string): boolean {
  return LIVE_KEYS.has(key) || LIVE_PREFIXES.some((prefix) => key.startsWith(prefix));
}

function overviewShowing(): boolean {
  const state = uiStore.getState();
  return state.screen === "painel" && state.ui.painelTab === "overview";
}

/** Reloads silently while the overview shows, when history is recorded or a dashboard preference changes. */
function useLiveRefresh(): void {
  const version = useUiState((state) => state.history.version);
  const first = useRef(true);
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    if (overviewShowing()) refreshPainelSilently();
  }, [version]);
  useEffect(
    () =>
      subscribeUntilTeardown(() =>
        listenOwnWindow<{ key?: unknown }>("prefs://changed", (change) => {
          if (typeof change?.key === "string" && refreshesPainel(change.key) && overviewShowing()) refreshPainelSilently();
        }),
      ),
    [],
  );
}

export function PainelScreen() {
  const tab = useUiState((state) => state.ui.painelTab);
  const opened = useRef(false);
  useLiveRefresh();
  useEffect(() => {
    if (tab !== "overview") return;
    if (!opened.current) void openPainel();
    else void loadPainel({ silent: true });
    opened.current = true;
  }, [tab]);
  return (
    <div className="painel-screen" data-testid="painel-screen">
      <TabBar
        label={translate("painel.sections")}
        tabs={TABS.map((value) => ({ value, label: translate(`painel.tab.${value}`) }))}
        value={tab}
        onChange={(value) => openPainelTab(value as (typeof TABS)[number])}
      />
      <div role="tabpanel" aria-label={translate(`painel.tab.${tab}`)} className="painel-tabpanel">
        {tab === "overview" ? <PainelOverview /> : <HistoryView key={tab} segment={tab} />}
      </div>
    </div>
  );
}
