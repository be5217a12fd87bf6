// The headless sessions of the history: command, engine, model, duration, tokens, cost and start.
// A session still running offers to go back to it (when it is this window's conversation) or to
// open the project it runs in.
import { setCommandScreen, setScreen, showHome } from "../../base/navigation";
import { formatCost, formatDuration, formatTimeOfDay, formatTokens } from "../../base/format";
import { sessionTokens, type SessionRow } from "../../runs";
import { Button } from "../../base/dialogs/Button";
import { useOptionalLayout } from "../../base/layout/LayoutProvider";
import { openProject } from "../../base/project_opening";
import { useUiState } from "../../base/store";
import { translate } from "../../base/translate";

const KNOWN: Record<string, { tone: string; technical: string }> = {
  init: { tone: "accent-soft", technical: "/init" },
  planning: { tone: "purple", technical: "/planning" },
  "ai-context": { tone: "neutral", technical: "/ai-context" },
  chat: { tone: "neutral", technical: "chat" },
};

function CommandChip({ command, technical }: { command: string; technical: boolean }) {
  const known = KNOWN[command];
  if (!known) return <span className="hist-command-chip font-mono" data-tone="neutral">/{command}</span>;
  return (
    <span className="hist-command-chip" data-tone={known.tone} title={technical ? known.technical : undefined}>
      {translate(`intents.${command}`)}
    </span>
  );
}

type SessionAction = { kind: "continue"; command: string } | { kind: "open"; project: string } | null;

/** The one action of a running session row, if any. */
export function sessionActionOf(row: SessionRow, activeSessionId: string | null, openProjectPath: string | null): SessionAction {
  if (typeof row.endedAt === "number") return null;
  const command = row.command ?? "";
  if (activeSessionId !== null && row.sessionId === activeSessionId && command in KNOWN) return { kind: "continue", command };
  if (openProjectPath !== null && typeof row.projectPath === "string" && row.projectPath !== "" && row.projectPath !== openProjectPath) {
    return { kind: "open", project: row.projectPath };
  }
  return null;
}

export function SessionsTable({ rows, nowMs, empty }: { rows: SessionRow[]; nowMs: number; empty: string }) {
  const activeSessionId = useUiState((state) => state.session.sessionId);
  const openProjectPath = useUiState((state) => state.project.current?.path ?? null);
  const technical = useUiState((state) => state.ui.technicalDetails);
  const layout = useOptionalLayout();
  if (rows.length === 0) return <p className="text-12 text-3">{empty}</p>;

  const continueSession = (command: string) => {
    setScreen("project");
    setCommandScreen(command);
    if (command === "init") showHome();
    if (layout?.layout?.planejamento.collapsed) layout.controller.reveal("planejamento");
  };

  return (
    <div className="hist-scroll" data-testid="history-sessions-scroll">
      <table className="hist-table text-12" aria-label={translate("history.sessions")}>
        <thead>
          <tr>
            {["command", "engine", "model", "duration", "tokens", "cost", "start"].map((col) => (
              <th key={col}>{translate(`history.col.${col}`)}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((row, i) => {
            const action = sessionActionOf(row, activeSessionId, openProjectPath);
            return (
              <tr key={`${row.sessionId ?? i}`} className={action?.kind === "continue" ? "hist-session-live" : undefined}>
                <td>
                  {action?.kind === "continue" && <span className="hist-pulse" aria-hidden="true" />}
                  <CommandChip command={row.command ?? ""} technical={technical} />
                </td>
                <td>{row.engine ?? ""}</td>
                <td>{row.model ?? "—"}</td>
                <td>
                  {typeof row.endedAt !== "number" ? (
                    <span className="hist-session-running">
                      {translate("history.session.running")}
                      {action?.kind === "continue" && (
                        <Button variant="ghost" title={translate("history.session.continue.title")} onClick={() => continueSession(action.command)}>
                          {translate("history.session.continue")}
                        </Button>
                      )}
                      {action?.kind === "open" && (
                        <Button
                          variant="ghost"
                          title={translate("history.session.openProject.title", { project: action.project })}
                          onClick={() => void openProject(action.project)}
                        >
                          {translate("history.session.openProject")}
                        </Button>
                      )}
                    </span>
                  ) : (
                    formatDuration(row.endedAt - (typeof row.startedAt === "number" ? row.startedAt : row.endedAt))
                  )}
                </td>
                <td>{formatTokens(sessionTokens(row))}</td>
                <td>{formatCost(row.costUsd ?? null)}</td>
                <td>{typeof row.startedAt === "number" ? formatTimeOfDay(row.startedAt, nowMs) : "—"}</td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}
