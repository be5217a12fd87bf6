// The build mode's screen: the live run, a past run, the finished run's summary or the form.
import { useUiState } from "../base/store";
import { BuildForm } from "./BuildForm";
import { BuildLive } from "./BuildLive";
import { BuildSummary } from "./BuildSummary";
import { HistoricalRunView } from "./HistoricalRunView";
import { runBusy } from "./run_actions";

export function BuildScreen() {
  const project = useUiState((state) => state.project.current?.path ?? null);
  const busy = useUiState(runBusy);
  const historical = useUiState((state) => state.ui.historicalRun);
  const finishedRun = useUiState((state) => state.run.finished?.run ?? null);
  const summaryClosed = useUiState((state) => state.ui.buildSummaryClosed);
  if (project === null) return null;
  let view;
  if (busy) view = <BuildLive />;
  else if (historical) view = <HistoricalRunView />;
  else if (finishedRun !== null && finishedRun !== summaryClosed) view = <BuildSummary />;
  else view = <BuildForm project={project} />;
  return (
    <div className="build-screen" data-testid="build-screen">
      {view}
    </div>
  );
}
