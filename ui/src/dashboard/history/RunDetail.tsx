// The detail of one history run: its figures, metadata, notice and the actions to resume, run
// again, open its document, copy its command or view it read-only.
import { useEffect, useRef, useState } from "react";
import { formatCost, formatDuration, formatFullTime, formatTokens } from "../../base/format";
import { copyText } from "../../base/adapter";
import { requestRunSnapshot } from "../../base/core/core_client";
import { Button } from "../../base/dialogs/Button";
import { Dialog } from "../../base/dialogs/Dialog";
import { goToMode } from "../../base/navigation";
import { openProject } from "../../base/project_opening";
import { uiStore, useUiState } from "../../base/store";
import { translate } from "../../base/translate";
import { openFile } from "../../workspace";
import { closeBuildSummary, closeHistoricalRun, formOfOptions, openHistoricalRun } from "../../runs/run_actions";
import { currentRunForm, displayStatusOf, historyRunOptions, runCommandLine, type RunForm, type RunRow, RunStatusBadge, runTokens, specNameOf } from "../../runs";
import { RunLogView } from "../../runs/RunLogView";
import { fileLog, sliceLog } from "./run_detail_log";

type Snapshot = Record<string, unknown>;

function snapshotPhases(snapshot: Snapshot | null): Array<{ num?: unknown; status?: unknown }> {
  const state = snapshot?.state as { merged?: { phases?: unknown }; run?: { phases?: unknown } } | undefined;
  if (Array.isArray(state?.merged?.phases) && state.merged.phases.length > 0) return state.merged.phases;
  return Array.isArray(state?.run?.phases) ? state.run.phases : [];
}

function docPathOf(row: RunRow): string {
  return row.input.startsWith("/") ? row.input : `${row.projectPath.replace(/\/$/, "")}/${row.input.replace(/^\.\//, "")}`;
}

export function RunDetail({ row, nowMs, onClose }: { row: RunRow; nowMs: number; onClose(): void }) {
  const state = useUiState((s) => s);
  const sameProject = state.project.current?.path === row.projectPath;
  const [approved, setApproved] = useState(false);
  const [asking, setAsking] = useState(false);
  const [opening, setOpening] = useState(false);
  const [copyNote, setCopyNote] = useState<string | null>(null);
  const [snapshot, setSnapshot] = useState<Snapshot | null>(null);
  const [file, setFile] = useState<{ log: unknown[] | null } | null>(null);
  const closeRef = useRef<HTMLButtonElement>(null);
  const loadRef = useRef<HTMLButtonElement>(null);
  const reading = sameProject || approved;
  const status = displayStatusOf(row);

  useEffect(() => closeRef.current?.focus(), []);
  useEffect(() => {
    if (!reading) return;
    let live = true;
    requestRunSnapshot(row.projectPath, row.runId).then(
      (answer) => live && setSnapshot(answer),
      () => live && setSnapshot({ matched: false, reason: "read_error" }),
    );
    return () => {
      live = false;
    };
  }, [reading, row.projectPath, row.runId]);

  const fromSlice = reading ? sliceLog(state, row, nowMs) : null;
  useEffect(() => {
    if (!reading || fromSlice !== null) return;
    let live = true;
    fileLog(row, nowMs).then((log) => live && setFile({ log }));
    return () => {
      live = false;
    };
    // The file is read once per opened run; the clock reading does not re-read it.
  }, [reading, fromSlice === null, row.runId]);
  const log = fromSlice ?? file?.log ?? null;
  const matched = snapshot?.matched === true;
  const phases = matched ? snapshotPhases(snapshot) : [];
  const duration = row.endedAt === null ? "—" : formatDuration(row.endedAt - row.startedAt);
  const cost = formatCost(row.costUsd ?? null);

  let notice: { title: string; text: string } | null = null;
  if (status === "nao-iniciou") notice = { title: translate("history.notice.notStarted.title"), text: translate("history.notice.notStarted") };
  else if (!reading) notice = { title: translate("history.notice.other.title"), text: translate("history.notice.other") };
  else if (snapshot && !matched)
    notice = { title: translate("history.notice.unmatched.title"), text: translate(log ? "history.notice.unmatched" : "history.notice.unmatched.noLog") };
  else if (row.status === "finished")
    notice = {
      title: translate("history.notice.finished.title"),
      text:
        phases.length > 0
          ? translate("history.notice.finished.phases", { done: phases.filter((p) => p.status === "done").length, total: phases.length, duration, cost })
          : translate("history.notice.finished", { duration, cost }),
    };

  const busy = state.run.starting || state.run.active;
  const actionReason = !sameProject ? translate("history.detail.otherProject") : busy ? translate("run.reason.active") : null;
  const primaryKey =
    status === "falhou" || status === "cancelada" ? "history.detail.resume" : status === "nao-iniciou" ? "history.detail.retry" : status === "concluida" ? "history.detail.again" : null;

  const runPrimary = () => {
    const options = historyRunOptions(row);
    const form: RunForm = formOfOptions(options, currentRunForm(uiStore.getState()));
    form.from = "";
    if (primaryKey === "history.detail.resume" && phases.length > 0) {
      const open = phases.find((p) => p.status !== "done") ?? phases[phases.length - 1];
      if (typeof open.num === "number") form.from = String(open.num);
    }
    uiStore.setSlice("run", { form });
    closeHistoricalRun();
    closeBuildSummary();
    goToMode("construir");
  };
  const copy = async () => setCopyNote(translate((await copyText(runCommandLine(historyRunOptions(row)))) ? "history.detail.copied" : "history.detail.copyFailed"));
  const view = () => {
    openHistoricalRun({ entry: row, snapshot: matched ? snapshot : null, log: log ?? [], phaseFilter: matched });
  };

  return (
    <aside className="hist-detail" aria-label={translate("history.detail")} data-testid="hist-run-detail" onKeyDown={(e) => e.key === "Escape" && !asking && onClose()}>
      <div className="hist-detail-head">
        <RunStatusBadge status={status} />
        <span className="center-header-spacer" />
        <Button variant="ghost" ref={closeRef} onClick={onClose}>
          {translate("history.detail.close")}
        </Button>
      </div>
      <h3 className="text-14 font-semibold text-strong">{specNameOf(row.input) || "—"}</h3>
      <p className="font-mono text-11 text-3" data-testid="hist-run-id">
        {row.runId || "—"} · {row.engine ?? ""}
      </p>
      <dl className="hist-figures">
        <div>
          <dt className="text-11 text-3">{translate("history.col.duration")}</dt>
          <dd>{duration}</dd>
        </div>
        <div>
          <dt className="text-11 text-3">{translate("history.col.tokens")}</dt>
          <dd>{formatTokens(runTokens(row))}</dd>
        </div>
        <div>
          <dt className="text-11 text-3">{translate("history.col.cost")}</dt>
          <dd>{cost}</dd>
        </div>
      </dl>
      <section aria-label={translate("history.detail.metadata")}>
        <dl className="hist-meta text-12">
          <dt>{translate("history.detail.start")}</dt>
          <dd>{formatFullTime(row.startedAt)}</dd>
          <dt>{translate("history.detail.end")}</dt>
          <dd>{formatFullTime(row.endedAt)}</dd>
          <dt>{translate("history.detail.doc")}</dt>
          <dd className="font-mono" title={row.projectPath}>
            {row.input || "—"}
          </dd>
        </dl>
      </section>
      {log && (
        <section aria-label={translate("history.detail.log")} data-testid="hist-run-log">
          <RunLogView log={log} phases={[]} filter={null} onFilter={() => undefined} follow={false} />
        </section>
      )}
      {notice && (
        <div className="hist-notice" role="note" data-testid="hist-notice">
          <strong className="text-12">{notice.title}</strong>
          <p className="text-12">{notice.text}</p>
        </div>
      )}
      <div role="group" aria-label={translate("history.detail.actions")} className="hist-actions">
        {primaryKey && (
          <Button variant="primary" data-testid="hist-primary" reason={actionReason} onClick={runPrimary}>
            {translate(primaryKey)}
          </Button>
        )}
        <Button reason={actionReason} onClick={() => openFile(docPathOf(row))}>
          {translate("history.detail.openDoc")}
        </Button>
        <Button onClick={() => void copy()}>{translate("history.detail.copy")}</Button>
        <Button onClick={view} data-testid="hist-view">
          {translate("history.detail.view")}
        </Button>
        {!reading && (
          <>
            <Button
              reason={opening ? translate("history.detail.opening") : null}
              onClick={() => {
                setOpening(true);
                openProject(row.projectPath).finally(() => setOpening(false));
              }}
            >
              {translate("history.detail.openProject")}
            </Button>
            <Button ref={loadRef} onClick={() => setAsking(true)}>
              {translate("history.detail.load")}
            </Button>
          </>
        )}
      </div>
      {actionReason && (
        <p className="text-11 text-3" data-testid="hist-action-reason">
          {actionReason}
        </p>
      )}
      {copyNote && (
        <p role="status" className="text-11">
          {copyNote}
        </p>
      )}
      {asking && (
        <LoadConfirm
          path={row.projectPath}
          onCancel={() => {
            setAsking(false);
            loadRef.current?.focus();
          }}
          onConfirm={() => {
            setAsking(false);
            setApproved(true);
          }}
        />
      )}
    </aside>
  );
}

function LoadConfirm({ path, onCancel, onConfirm }: { path: string; onCancel(): void; onConfirm(): void }) {
  const confirm = useRef<HTMLButtonElement>(null);
  return (
    <Dialog
      title={translate("history.detail.load.title")}
      onClose={onCancel}
      initialFocus={confirm}
      footer={
        <>
          <Button onClick={onCancel}>{translate("history.detail.load.cancel")}</Button>
          <Button variant="primary" ref={confirm} onClick={onConfirm}>
            {translate("history.detail.load.confirm")}
          </Button>
        </>
      }
    >
      <p className="text-13">{translate("history.detail.load.text", { path })}</p>
    </Dialog>
  );
}
