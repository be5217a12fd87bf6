// The four figures over the filtered history and the line under each.
import { formatCost, formatTokens } from "../../base/format";
import { displayStatusOf, runTokens, sessionTokens, type RunRow, type SessionRow } from "../../runs";
import { translate } from "../../base/translate";

const STATUS_ORDER = ["concluida", "falhou", "cancelada", "em-andamento", "nao-iniciou"] as const;
const FIRST_COMMANDS = ["init", "planning", "ai-context"];
const twoDecimals = (value: number) => value.toLocaleString("pt-BR", { minimumFractionDigits: 2, maximumFractionDigits: 2 });

export interface Figure {
  value: string;
  line: string | null;
}

export function costFigure(runs: readonly RunRow[], sessions: readonly SessionRow[]): Figure {
  const runCost = runs.reduce((sum, r) => sum + (r.costUsd ?? 0), 0);
  const sessionCost = sessions.reduce((sum, s) => sum + (s.costUsd ?? 0), 0);
  const line = runs.length + sessions.length > 0 ? translate("history.kpi.cost.meta", { runs: twoDecimals(runCost), sessions: twoDecimals(sessionCost) }) : null;
  return { value: formatCost(runCost + sessionCost), line };
}

export function tokensFigure(runs: readonly RunRow[], sessions: readonly SessionRow[]): Figure {
  const perRun = runs.map(runTokens);
  const total = perRun.reduce((a, b) => a + b, 0) + sessions.reduce((sum, s) => sum + sessionTokens(s), 0);
  const line = total > 0 ? translate("history.kpi.tokens.meta", { pct: Math.round((Math.max(0, ...perRun) / total) * 100) }) : null;
  return { value: formatTokens(total), line };
}

export function runsFigure(runs: readonly RunRow[]): Figure {
  const counts = new Map<string, number>();
  for (const run of runs) counts.set(displayStatusOf(run), (counts.get(displayStatusOf(run)) ?? 0) + 1);
  const parts = STATUS_ORDER.filter((status) => counts.has(status)).map((status) => {
    const n = counts.get(status)!;
    return translate(`history.kpi.runs.${status}.${n === 1 ? "one" : "other"}`, { n });
  });
  return { value: String(runs.length), line: parts.length > 0 ? parts.join(" · ") : null };
}

export function sessionsFigure(sessions: readonly SessionRow[]): Figure {
  const counts = new Map<string, number>();
  for (const session of sessions) {
    const command = session.command ?? "";
    counts.set(command, (counts.get(command) ?? 0) + 1);
  }
  const command = (name: string) => translate("history.kpi.sessions.command", { n: counts.get(name)!, command: name });
  const parts = FIRST_COMMANDS.filter((name) => counts.has(name)).map(command);
  if (counts.has("chat")) {
    const n = counts.get("chat")!;
    parts.push(translate(`history.kpi.sessions.chat.${n === 1 ? "one" : "other"}`, { n }));
  }
  for (const name of counts.keys()) if (!FIRST_COMMANDS.includes(name) && name !== "chat") parts.push(command(name));
  return { value: String(sessions.length), line: parts.length > 0 ? parts.join(" · ") : null };
}
