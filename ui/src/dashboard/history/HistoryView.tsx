// The history of runs and headless sessions: filters, four figures, the segment's table and the
// detail of a selected run. One clock reading per render.
import { useEffect, useId, useRef, useState } from "react";
import { formatCost, formatDuration, formatTimeOfDay, formatTokens } from "../../base/format";
import { displayStatusOf, filterRuns, filterSessions, type HistoryFilters, type Period, type RunDisplayStatus, type RunRow, RunStatusBadge, runTokens, type SessionRow, specNameOf } from "../../runs";
import { Button } from "../../base/dialogs/Button";
import { useUiState } from "../../base/store";
import { translate } from "../../base/translate";
import { costFigure, runsFigure, sessionsFigure, tokensFigure, type Figure } from "./history_figures";
import { useHistory } from "../../history";
import { RunDetail } from "./RunDetail";
import { SessionsTable } from "./SessionsTable";

const PERIODS: readonly Period[] = ["today", "7d", "30d", "all"];
const STATUSES: readonly RunDisplayStatus[] = ["concluida", "falhou", "cancelada", "em-andamento", "nao-iniciou"];
const lastSegment = (path: string) => path.split(/[\\/]/).filter(Boolean).pop() ?? path;

function Figures({ runs, sessions }: { runs: readonly RunRow[]; sessions: readonly SessionRow[] }) {
  const cards: Array<[string, Figure]> = [
    ["history.kpi.cost", costFigure(runs, sessions)],
    ["history.kpi.tokens", tokensFigure(runs, sessions)],
    ["history.kpi.runs", runsFigure(runs)],
    ["history.kpi.sessions", sessionsFigure(sessions)],
  ];
  return (
    <dl className="hist-kpis">
      {cards.map(([key, figure]) => (
        <div key={key} className="home-card">
          <dt className="text-11 text-3">{translate(key)}</dt>
          <dd>{figure.value}</dd>
          {figure.line && <dd className="text-11 text-3 hist-kpi-line">{figure.line}</dd>}
        </div>
      ))}
    </dl>
  );
}

function RunsTable({ rows, nowMs, empty, selected, onSelect }: { rows: RunRow[]; nowMs: number; empty: string; selected: string | null; onSelect(row: RunRow): void }) {
  if (rows.length === 0) return <p className="text-12 text-3">{empty}</p>;
  return (
    <div className="hist-scroll" data-testid="history-runs-scroll">
      <table className="hist-table text-12" aria-label={translate("history.runs")}>
        <thead>
          <tr>
            {["status", "spec", "engine", "duration", "tokens", "cost", "start"].map((col) => (
              <th key={col}>{translate(`history.col.${col}`)}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => {
            const status = displayStatusOf(row);
            return (
              <tr
                key={`${row.id ?? row.runId}`}
                tabIndex={0}
                data-run-id={row.runId}
                aria-selected={selected === row.runId}
                className={status === "nao-iniciou" ? "hist-row hist-row-dim" : "hist-row"}
                onClick={() => onSelect(row)}
                onKeyDown={(event) => {
                  if (event.key === "Enter" || event.key === " ") {
                    event.preventDefault();
                    onSelect(row);
                  }
                }}
              >
                <td>
                  <RunStatusBadge status={status} />
                </td>
                <td>
                  <span className="text-strong">{specNameOf(row.input) || "—"}</span>
                  <br />
                  <span className="font-mono text-11 text-3">{row.runId || "—"}</span>
                </td>
                <td>{row.engine ?? ""}</td>
                <td>{row.endedAt === null ? "—" : formatDuration(row.endedAt - row.startedAt)}</td>
                <td>{formatTokens(runTokens(row))}</td>
                <td>{formatCost(row.costUsd ?? null)}</td>
                <td>{formatTimeOfDay(row.startedAt, nowMs)}</td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}

export function HistoryView({ segment, now = Date.now }: { segment: "runs" | "sessions"; now?: () => number }) {
  const nowMs = now();
  const ids = { search: useId(), project: useId(), period: useId(), status: useId() };
  const current = useUiState((state) => state.project.current?.path ?? "");
  const recent = useUiState((state) => state.project.recent);
  const [project, setProject] = useState(current);
  const [filters, setFilters] = useState<HistoryFilters>({ search: "", period: "7d", status: "all", hideNotStarted: false });
  const [selected, setSelected] = useState<RunRow | null>(null);
  const rowFocus = useRef<string | null>(null);
  useEffect(() => setProject(current), [current]);
  const { history, loading, error, reload } = useHistory(project === "" ? null : project);
  const allRuns = (history?.runs ?? []) as RunRow[];
  const allSessions = (history?.sessions ?? []) as SessionRow[];
  const runs = filterRuns(allRuns, filters, nowMs);
  const sessions = filterSessions(allSessions, filters, nowMs);
  const shownRow = selected ? (allRuns.find((row) => row.id !== undefined && row.id === selected.id) ?? selected) : null;
  const projects = [...new Set([current, ...recent, project].filter((p) => p !== ""))];
  const set = (change: Partial<HistoryFilters>) => setFilters((f) => ({ ...f, ...change }));
  const close = () => {
    const runId = rowFocus.current;
    setSelected(null);
    if (runId) document.querySelector<HTMLElement>(`tr[data-run-id="${CSS.escape(runId)}"]`)?.focus();
  };

  return (
    <div className="history-view" data-testid={`history-${segment}`}>
      <header className="hist-header">
        <div>
          <h2 className="text-14 font-semibold text-strong">{translate("history.title")}</h2>
          <p className="text-12 text-3">{translate(project === "" ? "history.subtitle.all" : "history.subtitle.one")}</p>
        </div>
        <div className="hist-controls">
          <input
            id={ids.search}
            type="search"
            aria-label={translate("history.search")}
            placeholder={translate("history.search.placeholder")}
            value={filters.search}
            onChange={(e) => set({ search: e.target.value })}
          />
          <select aria-label={translate("history.project")} value={project} onChange={(e) => setProject(e.target.value)}>
            <option value="">{translate("history.project.all")}</option>
            {projects.map((p) => (
              <option key={p} value={p}>
                {lastSegment(p)}
              </option>
            ))}
          </select>
          <select aria-label={translate("history.period")} value={filters.period} onChange={(e) => set({ period: e.target.value as Period })}>
            {PERIODS.map((p) => (
              <option key={p} value={p}>
                {translate(`history.period.${p}`)}
              </option>
            ))}
          </select>
          <Button onClick={reload}>{translate("history.refresh")}</Button>
        </div>
      </header>
      {error ? (
        <p role="alert" className="text-12">
          {translate("history.error", { message: error })}
        </p>
      ) : (
        loading && !history && <p className="text-12 text-3">{translate("history.loading")}</p>
      )}
      <Figures runs={runs} sessions={sessions} />
      <div className="hist-filters">
        <select
          aria-label={translate("history.status.filter")}
          data-active={filters.status !== "all" || undefined}
          value={filters.status}
          onChange={(e) => set({ status: e.target.value as HistoryFilters["status"] })}
        >
          <option value="all">{translate("history.status.all")}</option>
          {STATUSES.map((s) => (
            <option key={s} value={s}>
              {translate(`status.${s}`)}
            </option>
          ))}
        </select>
        <Button aria-pressed={filters.hideNotStarted} onClick={() => set({ hideNotStarted: !filters.hideNotStarted })}>
          {translate("history.hideNotStarted")}
        </Button>
      </div>
      <div className="hist-body">
        {segment === "runs" ? (
          <RunsTable
            rows={runs}
            nowMs={nowMs}
            empty={translate(allRuns.length === 0 ? "history.runs.none" : "history.noMatch")}
            selected={shownRow?.runId ?? null}
            onSelect={(row) => {
              rowFocus.current = row.runId;
              setSelected(row);
            }}
          />
        ) : (
          <SessionsTable rows={sessions} nowMs={nowMs} empty={translate(allSessions.length === 0 ? "history.sessions.none" : "history.noMatch")} />
        )}
        {segment === "runs" && shownRow && <RunDetail key={shownRow.id ?? shownRow.runId} row={shownRow} nowMs={nowMs} onClose={close} />}
      </div>
    </div>
  );
}
