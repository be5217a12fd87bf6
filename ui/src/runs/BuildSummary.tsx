// The finished run: its outcome, numbers and what to do next.
import { useEffect, useState } from "react";
import { formatCost, formatDuration } from "../base/format";
import { Button } from "../base/dialogs/Button";
import { goToMode } from "../base/navigation";
import { useUiState } from "../base/store";
import { translate } from "../base/translate";
import { countChangedFiles } from "./changed_files";
import { helpMessage } from "./help_message";
import { closeBuildSummary, reopenRunForm, resumePhase } from "./run_actions";
import { RunLogView } from "./RunLogView";
import { runEndSeconds, runName, runStartSeconds, runView } from "./run_view";
import { uiStore } from "../base/store";
import { WorktreeBanner } from "../worktrees";

function useChangedFiles(root: string | null, start: number | null, runId: string | null): string {
  const [text, setText] = useState(translate("build.summary.files.loading"));
  useEffect(() => {
    if (root === null || start === null) {
      setText("—");
      return;
    }
    let live = true;
    setText(translate("build.summary.files.loading"));
    countChangedFiles(root, start).then(
      (count) => live && setText(String(count)),
      () => live && setText("—"),
    );
    return () => {
      live = false;
    };
  }, [root, start, runId]);
  return text;
}

export function BuildSummary() {
  const run = useUiState((state) => state.run);
  const view = runView(run);
  const status = view.status ?? "finished";
  const [errorLog, setErrorLog] = useState(false);
  const [errorFilter, setErrorFilter] = useState<number | null | undefined>(undefined);
  const start = runStartSeconds(run);
  const end = runEndSeconds(run);
  const project = (run.started as { project?: unknown } | null)?.project;
  const files = useChangedFiles(typeof project === "string" ? project : null, start, view.runId);
  const failedPhase = view.phases.find((phase) => phase.status === "failed")?.num ?? null;
  const retryPhase = status === "failed" && failedPhase !== null ? failedPhase : resumePhase(uiStore.getState());
  const titleKey = status === "failed" || status === "cancelado" ? `build.summary.title.${status}` : "build.summary.title.finished";

  return (
    <div className="build-summary" data-testid="build-summary" data-status={status}>
      <WorktreeBanner kind="run" />
      <section className="build-card">
        <h2 className="text-14 font-semibold text-strong" data-testid="build-summary-title">
          {translate(titleKey)}
        </h2>
        <p className="text-13 text-2">{runName(view.doc)}</p>
        {status === "failed" && (
          <p className="text-13" role="alert">
            {failedPhase !== null ? translate("build.summary.failed.phase", { phase: failedPhase }) : translate("build.summary.failed.unknown")}
          </p>
        )}
      </section>
      <dl className="build-summary-numbers" aria-label={translate("build.summary.numbers")}>
        <div>
          <dt className="text-11 text-3">{translate("build.summary.phases")}</dt>
          <dd data-testid="summary-phases">{view.done}</dd>
        </div>
        <div>
          <dt className="text-11 text-3">{translate("build.summary.duration")}</dt>
          <dd>{start !== null && end !== null ? formatDuration(end - start) : "—"}</dd>
        </div>
        <div>
          <dt className="text-11 text-3">{translate("build.summary.cost")}</dt>
          <dd>{formatCost(view.cost)}</dd>
        </div>
        <div>
          <dt className="text-11 text-3">{translate("build.summary.files")}</dt>
          <dd data-testid="summary-files">{files}</dd>
        </div>
      </dl>
      <div className="build-actions">
        {status === "finished" && (
          <>
            <Button variant="primary" onClick={() => goToMode("revisar")}>
              {translate("build.summary.review")}
            </Button>
            <Button onClick={closeBuildSummary}>{translate("build.summary.new")}</Button>
          </>
        )}
        {status === "failed" && (
          <>
            <Button
              onClick={() =>
                askForHelp(
                  helpMessage({
                    name: runName(view.doc),
                    phase: failedPhase,
                    phaseTitle: view.phases.find((phase) => phase.num === failedPhase)?.title ?? "",
                    log: run.log,
                  }),
                )
              }
            >
              {translate("build.summary.help")}
            </Button>
            <Button onClick={() => setErrorLog(!errorLog)} aria-pressed={errorLog}>
              {translate("build.summary.error")}
            </Button>
            <Button variant="primary" onClick={() => reopenRunForm(retryPhase)}>
              {translate("build.summary.retry")}
            </Button>
          </>
        )}
        {status === "cancelado" && (
          <>
            <Button variant="primary" onClick={() => reopenRunForm(retryPhase)}>
              {translate("build.summary.retry")}
            </Button>
            <Button onClick={closeBuildSummary}>{translate("build.summary.new")}</Button>
          </>
        )}
      </div>
      {errorLog && (
        <RunLogView
          log={run.log}
          phases={view.phases.map((p) => p.num)}
          filter={errorFilter === undefined ? failedPhase : errorFilter}
          onFilter={setErrorFilter}
          follow={false}
        />
      )}
    </div>
  );
}

/** Opens the chat with the prepared message in its composer. */
function askForHelp(message: string): void {
  uiStore.setSlice("ui", { chatDraft: message, commandScreen: "chat" });
  goToMode("conversar");
}
