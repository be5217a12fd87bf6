// The dashboard screen's sections: the run history and the session history.
import { openPainelTab } from "../shell/navigation";
import { useUiState } from "../shell/store";
import { translate } from "../shell/translate";
import { HistoryView } from "./HistoryView";

const TABS = ["runs", "sessions"] as const;

export function PainelSections() {
  const tab = useUiState((state) => state.ui.painelTab);
  const shown = tab === "sessions" ? "sessions" : "runs";
  return (
    <div className="painel-sections">
      <div role="tablist" aria-label={translate("painel.sections")} className="build-tabs">
        {TABS.map((name) => (
          <button key={name} type="button" role="tab" aria-selected={shown === name} onClick={() => openPainelTab(name)}>
            {translate(`painel.tab.${name}`)}
          </button>
        ))}
      </div>
      <div role="tabpanel" aria-label={translate(`painel.tab.${shown}`)}>
        <HistoryView key={shown} segment={shown} />
      </div>
    </div>
  );
}
