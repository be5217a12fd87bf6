// A run's display status as a small pill with a dot.
import { translate } from "../base/translate";
import type { RunDisplayStatus } from "./run_history";

export type BadgeStatus = RunDisplayStatus | "pendente" | "pulada";

const TONES: Record<BadgeStatus, string> = {
  concluida: "success",
  falhou: "danger",
  "em-andamento": "accent",
  "nao-iniciou": "neutral",
  cancelada: "neutral",
  pendente: "neutral",
  pulada: "neutral",
};

export function RunStatusBadge({ status }: { status: BadgeStatus }) {
  return (
    <span className="status-pill rounded-full text-11" data-status={status} data-tone={TONES[status]}>
      <span className="status-dot" aria-hidden="true" />
      {translate(`status.${status}`)}
    </span>
  );
}
